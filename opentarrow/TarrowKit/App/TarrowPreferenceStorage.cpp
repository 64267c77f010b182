/*
 * Reads and writes JSON documents through one installed store. Both directions go through
 * defaults(), so a store must be installed first. Reading turns parse failures into an empty
 * result, and writing touches the store only once the document has passed every check.
 */
#include "TarrowKit/App/TarrowPreferenceStorage.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonEncodingError.h"
#include "Support/JsonFields.h"
#include "Support/JsonStyle.h"
#include "Support/UserDefaults.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <cmath>

namespace {

// Not owned: only the address is kept, so the store must outlive its use here.
UserDefaults* installedDefaults = nullptr;

// The JSON writer turns a number that is not finite into null; such a document is not written.
bool hasOnlyFiniteNumbers(const nlohmann::json& value)
{
    if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    }
    // Arrays and objects are searched to any depth, so one infinite number inside a nested list
    // rejects the whole document. Integers, strings, booleans and null pass.
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!hasOnlyFiniteNumbers(element)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

namespace TarrowPreferenceStorage {

void install(UserDefaults& defaults)
{
    installedDefaults = &defaults;
}

UserDefaults& defaults()
{
    if (!installedDefaults) {
        qFatal("TarrowPreferenceStorage: the shell's preferences are read before the platform installed a store");
    }
    return *installedDefaults;
}

std::optional<nlohmann::json> storedDocument(std::string_view key)
{
    const std::optional<std::string> bytes = defaults().dataValue(key);
    if (!bytes) {
        return std::nullopt;
    }
    // Unparsable bytes look the same to the caller as an absent key.
    try {
        return parseJson(*bytes);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

bool storeDocument(std::string_view key, const nlohmann::json& document)
{
    // Checked before encoding because the writer would not throw here: it would quietly put null
    // in the number's place.
    if (!hasOnlyFiniteNumbers(document)) {
        return false;
    }
    std::string bytes;
    try {
        bytes = compactSortedJson(document);
    } catch (const JsonEncodingError&) {
        return false;
    }
    // Both failure paths return before this point, so a rejected document leaves the earlier value
    // in place.
    defaults().set(key, UserDefaultsValue{UserDefaultsValue::Data{std::move(bytes)}});
    return true;
}

} // namespace TarrowPreferenceStorage
