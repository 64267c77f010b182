#pragma once

#include <string>
#include <string_view>

// Turns what a person pasted as a page (a page URL, a dashed or undashed page ID, with
// or without text around it) into one canonical page ID: 36 characters, lower case,
// dashed 8-4-4-4-12.
struct NotionPageID {
    NotionPageID() = delete;

    // The input trimmed of white space and line breaks, then: the leftmost dashed ID in
    // it, lower-cased; else the leftmost run of 32 hexadecimal digits (its first 32
    // when longer), lower-cased and dashed; else the trimmed text unchanged. A dashed ID
    // wins over an undashed one that stands earlier.
    static std::string normalized(std::string_view reference);

    // The canonical ID of `reference`; throws NotionPageIDError when it holds none.
    static std::string validated(std::string_view reference);
};
