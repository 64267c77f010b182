#pragma once

#include <string>
#include <string_view>

class QUrl;

// A URL's path as the bytes the file system knows it by: percent-decoded, whatever its encoding.
std::string fileURLPath(const QUrl& url);

// The last part of a URL's path, as a file manager shows it ("notes.txt" for
// "file:///home/me/notes.txt", "Folder" for "file:///home/me/Folder/"); bytes that are not UTF-8
// show as U+FFFD.
std::string lastPathComponent(const QUrl& url);
std::string lastPathComponent(const std::string& url);

// A file name as the panel shows it, where it stands inside a sentence: control characters and
// the bidirectional formatting characters that reorder the text around them (embeddings,
// overrides, isolates: U+202A–U+202E, U+2066–U+2069) each become U+FFFD, so that the name reads
// in the order its characters are stored and nothing after it is turned round. For display
// only: what is sent keeps the name as it is.
std::string shownFileName(std::string_view name);
