#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

class UserDefaults;

// The store that holds the shell's three preference documents ("opentarrow.appearance.v1",
// "opentarrow.display.v1", "opentarrow.hotkey.v1"): the process's one UserDefaults, which the
// platform installs before anything reads (a later install replaces it; the installer keeps
// it alive). Main thread only.
namespace TarrowPreferenceStorage {

void install(UserDefaults& defaults);
// The installed store; reading before any install is a wiring error and ends the process.
UserDefaults& defaults();

// The JSON document stored as bytes under `key`; none when the key is absent, holds another
// kind of value, or its bytes are not JSON.
std::optional<nlohmann::json> storedDocument(std::string_view key);
// Stores `document` as compact, key-sorted JSON bytes under `key`. Returns false, and stores
// nothing, when it cannot be encoded (text that is not UTF-8, a number that is not finite).
bool storeDocument(std::string_view key, const nlohmann::json& document);

} // namespace TarrowPreferenceStorage
