#pragma once

#include <string>

class QUrl;

// A URL's path as the bytes the file system knows it by: percent-decoded, whatever its encoding.
std::string fileURLPath(const QUrl& url);

// The last part of a URL's path, as a file manager shows it ("notes.txt" for
// "file:///home/me/notes.txt", "Folder" for "file:///home/me/Folder/"); bytes that are not UTF-8
// show as U+FFFD.
std::string lastPathComponent(const QUrl& url);
std::string lastPathComponent(const std::string& url);
