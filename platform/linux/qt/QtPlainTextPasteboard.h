#pragma once

#include "Ports/PlainTextPasteboard.h"

// Writes the CLIPBOARD selection through Qt as one text-only QMimeData. The write succeeded
// when, right after it, the X server names this process as the owner: Qt then hands back our
// own object from QClipboard::mimeData() (it asks the server), whereas ownsClipboard() answers
// from Qt's own bookkeeping and says true even after the server refused. The clipboard is never
// cleared first, so a refusal leaves the current owner in place. Needs a GUI application.
class QtPlainTextPasteboard final : public PlainTextPasteboard {
public:
    bool writePlainText(const std::string& text) override;
};
