#pragma once

#include "Support/Date.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// The three JSON styles of the system, never mixed. All throw JsonEncodingError for
// text that is not valid UTF-8. Slashes are never escaped; non-ASCII text is written
// as UTF-8.

// Stored documents (history files): compact, keys sorted.
std::string compactSortedJson(const nlohmann::json& value);

// Prompt payloads: one member per line, nested levels indented, keys sorted.
std::string prettySortedJson(const nlohmann::json& value);

// Request bodies sent to providers: compact, members in the order they were added.
std::string declarationOrderJson(const nlohmann::ordered_json& value);

// A date as milliseconds since 1970: an integer when whole, else with its fraction.
nlohmann::json millisecondsSince1970Json(Date date);
