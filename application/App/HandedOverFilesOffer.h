#pragma once

#include "App/AttachedShell.h"
#include "DoubleCopyKit/CopySourceApplication.h"
#include "Support/Subscription.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Files a desktop entry handed over ("Open With", or a double click a file manager remembers
// after one), never sent by themselves: the panel opens with its banner naming them and one
// button that summarizes them, and that click is the only way they go. A second hand-over
// replaces the first. The files are dropped when the banner goes (dismissed, or replaced by
// another status or a result), when the panel hides, on `drop` (a double copy), and with the
// offer at quit. Main thread only.
class HandedOverFilesOffer {
public:
    using Summarize =
        std::function<void(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source)>;

    static constexpr const char* summarizeTitle = "Summarize";

    HandedOverFilesOffer(const AttachedShell& shell, Summarize summarize);
    HandedOverFilesOffer(const HandedOverFilesOffer&) = delete;
    HandedOverFilesOffer& operator=(const HandedOverFilesOffer&) = delete;

    // Nothing without a shell to show it in.
    void offer(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source);
    // Forgets the files, and takes the banner away while it still offers them.
    void drop();
    bool isOffering() const { return offeredMessage_.has_value(); }

    // "Files to summarize: notes.md, table.md. Nothing is sent until you click Summarize.", with
    // at most three names (", and N more") as plain text: bytes that are not UTF-8, control
    // characters and the formatting characters that would reorder the sentence each become
    // U+FFFD.
    static std::string message(const std::vector<std::string>& fileURLs);

private:
    void forget();

    const AttachedShell& shell_;
    Summarize summarize_;
    // The banner's message while it offers the files; the files themselves are held only by
    // the banner's button, and go with it.
    std::optional<std::string> offeredMessage_;
    // Whether the panel has shown the offer; it hides only after that.
    bool panelShown_ = false;
    std::vector<Subscription> subscriptions_;
};
