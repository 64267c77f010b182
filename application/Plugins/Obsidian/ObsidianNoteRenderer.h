#pragma once

#include "OrvaneCore/OrvaneHistoryItem.h"
#include "OrvaneCore/OrvaneOutput.h"

#include <string>

// The Markdown note that saves one result into an Obsidian folder: its file name and its
// text, a front matter block followed by the result. Pure: the same result gives the
// same name (in the same time zone), so saving it again replaces its note.
namespace ObsidianNoteRenderer {

// "<local time of generation>-<action>-<title>-<item tag>.md", at most 240 bytes, so
// that the writer's temporary file beside it still fits a file name.
std::string fileName(const OrvaneHistoryItem& item, const OrvaneOutput& output);

// The front matter (source, content type, action, model, prompt version and both dates
// in UTC), an empty line, then the result text exactly as stored.
std::string content(const OrvaneHistoryItem& item, const OrvaneOutput& output);

} // namespace ObsidianNoteRenderer
