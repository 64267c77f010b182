/*
 * Holds an offer as a banner plus two observers, so that the files wait for a click. The banner's
 * button owns the file list, while this object keeps the message text to recognise its own banner
 * among other statuses. An offer ends through the status observer, the visibility observer or an
 * explicit drop, and each of them goes through the same reset of the bookkeeping.
 */
#include "App/HandedOverFilesOffer.h"

#include "Services/FileURLPath.h"
#include "TarrowKit/App/AppCoordinator.h"
#include "TarrowKit/App/AppState.h"

#include <QString>
#include <QUrl>

#include <algorithm>

namespace {

// The file's name as a person reads it: the last part of its path, as the panel shows a name.
// A path that ends in "/" shows whole.
std::string shownName(const std::string& fileURL)
{
    const QUrl url(QString::fromStdString(fileURL));
    const std::string path = fileURLPath(url);
    return shownFileName(path.ends_with('/') ? path : lastPathComponent(url));
}

} // namespace

HandedOverFilesOffer::HandedOverFilesOffer(const AttachedShell& shell, Summarize summarize)
    : shell_(shell), summarize_(std::move(summarize))
{
}

std::string HandedOverFilesOffer::message(const std::vector<std::string>& fileURLs)
{
    std::string text = "Files to summarize: ";
    // Five files give three names followed by ", and 2 more"; three files give three names and no
    // such ending.
    const std::size_t shown = std::min<std::size_t>(fileURLs.size(), 3);
    for (std::size_t index = 0; index < shown; ++index) {
        text += (index == 0 ? "" : ", ") + shownName(fileURLs[index]);
    }
    if (fileURLs.size() > shown) {
        text += ", and " + std::to_string(fileURLs.size() - shown) + " more";
    }
    return text + ". Nothing is sent until you click " + summarizeTitle + ".";
}

void HandedOverFilesOffer::offer(std::vector<std::string> fileURLs, std::optional<CopySourceApplication> source)
{
    // The previous offer goes before the checks, so even an empty hand-over or a missing shell
    // ends it.
    drop();
    AppCoordinator* shell = shell_.coordinator();
    if (shell == nullptr || fileURLs.empty()) {
        return;
    }
    // The text is built before the list is moved into the button's closure below.
    const std::string text = message(fileURLs);
    AppState& state = shell->appState();
    // The home switch clears the status, so the banner is set after it.
    shell->showHome(TarrowExpansionBehavior::userInitiated(), AppCoordinator::Keyboard::takenByThePanel);
    // If the panel isn't visible yet, a "not visible" report must not count as a hide; the
    // observer below sets this once the panel has appeared.
    panelShown_ = state.isTarrowVisible();
    state.status =
        TarrowStatus{text, TarrowStatusSeverity::info,
                     TarrowStatusButton{summarizeTitle, [summarize = summarize_, fileURLs = std::move(fileURLs),
                                                         source = std::move(source)] { summarize(fileURLs, source); }}};
    offeredMessage_ = text;
    // The panel opens on the banner with the focus on its button: a screen reader hears the
    // offer as well.
    shell->announce(text);
    subscriptions_.push_back(state.status.observe([this](const std::optional<TarrowStatus>& status) {
        // Another message, no status, or the same message without its button means that the banner
        // no longer offers these files.
        if (!status || status->message != offeredMessage_ || !status->button) {
            forget();
        }
    }));
    subscriptions_.push_back(state.isTarrowVisible.observe([this, &state](bool visible) {
        if (visible) {
            panelShown_ = true;
        } else if (panelShown_) {
            forget();
            state.status = std::nullopt;
        }
    }));
}

void HandedOverFilesOffer::drop()
{
    // Without a current offer the status belongs to someone else and stays untouched.
    if (!offeredMessage_) {
        return;
    }
    // The bookkeeping goes first, so that clearing the status below isn't taken for news about a
    // current offer.
    forget();
    if (AppCoordinator* shell = shell_.coordinator()) {
        shell->appState().status = std::nullopt;
    }
}

void HandedOverFilesOffer::forget()
{
    // Resets this object's side alone; the banner, and the files in its button, are left to the
    // caller.
    offeredMessage_.reset();
    panelShown_ = false;
    subscriptions_.clear();
}
