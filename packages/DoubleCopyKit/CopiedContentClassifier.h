#pragma once

#include "DoubleCopyKit/CopiedContentType.h"

#include <string_view>

// Sorts copied text into plain text, a link, a phone number or an e-mail address.
// Only single-line text, trimmed of whitespace and line breaks at both ends, can be
// anything but `text`; e-mail is tried before link, link before phone number. Never
// answers `image`. Pure; usable from any thread.
namespace CopiedContentClassifier {

CopiedContentType classify(std::string_view text);

} // namespace CopiedContentClassifier
