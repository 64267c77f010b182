#pragma once

#include "OrvaneCore/OrvaneOutput.h"

#include <string>

// A short title for a result, taken from its Markdown text: the first non-blank line
// without its heading marks, at most eight words, without "*" and "`" marks; "Orvane
// Summary" or "Orvane Translation" when that line holds no words at all.
namespace OrvaneOutputTitle {

std::string extract(const OrvaneOutput& output);

// What an action writes, as people read it: "Summary" or "Translation".
const char* actionTitle(OrvaneAction action);

} // namespace OrvaneOutputTitle
