#pragma once

#include <string>

// The person's clipboard, as the result views write it: one plain string replaces whatever it
// held. Main thread only.
class PlainTextPasteboard {
public:
    virtual ~PlainTextPasteboard() = default;

    // Puts `text` on the clipboard in one step; whether the clipboard now holds it. A refused
    // write leaves the clipboard as it was.
    virtual bool writePlainText(const std::string& text) = 0;
};
