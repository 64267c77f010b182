#pragma once

#include <string>
#include <utility>
#include <vector>

// An application/x-www-form-urlencoded body: each name and value percent-encoded
// (letters, marks and digits of any script and "-", ".", "_", "~" stay; everything else
// becomes the upper-case %XX bytes of its UTF-8 form, a space %20), joined with "=",
// the pairs sorted in byte order and joined with "&".
std::string formURLEncoded(const std::vector<std::pair<std::string, std::string>>& fields);
