#pragma once

#include "DoubleCopyKit/CopiedPasteboardPayload.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Which publications of a clipboard that names no owners (Wayland) are a clipboard manager
// setting the person's copy again, and so part of that copy rather than a copy of their own. A
// manager sets a copy again as a program of its own (clipman through wl-copy), so it declares
// other types than the application that copied, or the same in another order; the same
// application copying again (the person's second Ctrl+C) declares the same types. Texts are
// compared by digest, so the last copy's text is never kept.
//
// A read publication is a re-offer of the last copy when it offers that copy's text again (the
// same bytes, or all but a trailing newline it dropped), declares other types, and came within
// `span` of the copy or of the copy's last re-offer; anything else is a copy. A publication
// taken before any of it is read is concealed when it declares a password manager's marker, or
// follows a concealed copy as its re-offer: the first unmarked one after it, whenever it comes
// (the text of a secret is never read, so nothing tells a manager's re-offer from the person's
// next copy), and those declaring that one's types within `span` of the one before (a manager
// sets a text ending in a newline again twice). Anything else ends that.
// Times are seconds. A plain value; the monitor keeps one for what it reads, the clipboard one
// for what it asks for.
class CopyReoffers {
public:
    // One publication as the rule sees it. `payload` is none when nothing of it could be read.
    struct Publication {
        double announcedAt = 0;
        std::vector<std::string> types;
        std::optional<CopiedPasteboardPayload> payload;
        bool concealed = false;
    };

    explicit CopyReoffers(double span) : span_(span) {}

    double span() const { return span_; }
    void setSpan(double seconds) { span_ = seconds; }

    // Whether `publication` is a re-offer of the last copy; changes nothing.
    bool isReoffer(const Publication& publication) const;
    // Takes the next publication: true when it is a re-offer of the last copy, else it is the
    // last copy from now on.
    bool take(const Publication& publication);
    // Takes the next publication before anything of it is read: true when it is to be concealed.
    bool takeUnread(double announcedAt, const std::vector<std::string>& types);

    // Whether `reoffer` offers the text of `copy` again: the same bytes, or all of them but a
    // trailing newline the re-offer dropped. Texts too large to read never do.
    static bool offersTextAgain(const CopiedPasteboardPayload& copy, const CopiedPasteboardPayload& reoffer);

private:
    struct Copy {
        std::vector<std::string> types;
        std::size_t size = 0;
        std::string fingerprint;
        // Of the text without its trailing newline, where it ends in one.
        std::optional<std::string> fingerprintWithoutNewline;
        // When the copy or its last re-offer came.
        double lastAt = 0;
    };
    struct Secret {
        std::vector<std::string> types;
        // The types of its first re-offer, once it came, and when the last such came.
        std::optional<std::vector<std::string>> reofferTypes;
        double lastAt = 0;
    };

    double span_;
    std::optional<Copy> copy_;
    std::optional<Secret> secret_;
};
