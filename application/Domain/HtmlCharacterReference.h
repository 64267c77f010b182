#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text an HTML character reference such as "&amp;", "&#35;" or "&#x1F600;" stands
// for, in UTF-8; none for a name that HTML does not define. A numeric reference to no
// valid character (zero, a surrogate, past U+10FFFF) stands for U+FFFD, as Markdown
// prescribes.
std::optional<std::string> decodeHtmlCharacterReference(std::string_view reference);
