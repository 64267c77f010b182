#pragma once

#include <string>
#include <string_view>

// Identifies copied text without keeping it: the SHA-256 digest of the text's UTF-8
// bytes, exactly as copied (no trimming or normalisation), as 64 lower-case
// hexadecimal digits.
namespace CopiedTextFingerprint {

std::string make(std::string_view text);

} // namespace CopiedTextFingerprint
