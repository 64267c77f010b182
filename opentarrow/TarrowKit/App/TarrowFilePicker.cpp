/*
 * Shows Qt file dialogs as awaitable tasks. open() and save() each configure a dialog and hand it
 * to present(), which shows it, waits for the answer or a cancel, and returns the chosen paths; an
 * empty list becomes no selection. One dialog runs at a time per picker, guarded by isPresenting_,
 * and the panel stays pinned meanwhile. The picker must be owned by a shared_ptr, since present()
 * calls shared_from_this().
 */
#include "TarrowKit/App/TarrowFilePicker.h"

#include "Support/Wakeup.h"
#include "TarrowKit/App/TarrowPresentationPinHandle.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QWindow>

namespace {

QString qtText(const std::string& text)
{
    return QString::fromStdString(text);
}

QStringList mimeTypeFilters(const std::vector<std::string>& contentTypes)
{
    QStringList filters;
    for (const std::string& type : contentTypes) {
        filters.append(qtText(type));
    }
    return filters;
}

// Each option left empty keeps the dialog's own default.
void applyCommonOptions(QFileDialog& dialog, const std::vector<std::string>& contentTypes,
                        const std::optional<std::filesystem::path>& directory, const std::optional<std::string>& prompt,
                        const std::optional<std::string>& title)
{
    if (!contentTypes.empty()) {
        dialog.setMimeTypeFilters(mimeTypeFilters(contentTypes));
    }
    if (directory) {
        dialog.setDirectory(QString::fromStdString(directory->string()));
    }
    if (prompt) {
        dialog.setLabelText(QFileDialog::Accept, qtText(*prompt));
    }
    if (title) {
        dialog.setWindowTitle(qtText(*title));
    }
}

std::vector<std::filesystem::path> pathsOf(const QStringList& files)
{
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) {
        paths.emplace_back(file.toStdString());
    }
    return paths;
}

// Dismissal, cancellation and a refused second request all arrive as an empty list, so callers see
// the same "nothing chosen" for each.
TarrowFilePresenting::Result selectionOf(std::vector<std::filesystem::path> urls)
{
    if (urls.empty()) {
        return std::nullopt;
    }
    return TarrowFileSelection(std::move(urls));
}

} // namespace

TarrowFilePicker::TarrowFilePicker(std::shared_ptr<TarrowPresentationPinning> presentationPinning)
    : presentationPinning_(std::move(presentationPinning))
{
}

TarrowFilePicker::~TarrowFilePicker() = default;

QCoro::Task<TarrowFilePresenting::Result> TarrowFilePicker::open(TarrowOpenOptions options, CancellationToken token)
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's dialog chooses files or folders, never both: files win.
    if (!options.canChooseFiles && options.canChooseDirectories) {
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    applyCommonOptions(*dialog, options.allowedContentTypes, options.directoryURL, options.prompt, options.title);
    co_return selectionOf(co_await present(std::move(dialog), std::move(token)));
}

QCoro::Task<TarrowFilePresenting::Result> TarrowFilePicker::save(TarrowSaveOptions options, CancellationToken token)
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A read-only dialog offers no way to make a new folder.
    dialog->setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    applyCommonOptions(*dialog, options.allowedContentTypes, options.directoryURL, options.prompt, options.title);
    if (options.nameFieldStringValue) {
        dialog->selectFile(qtText(*options.nameFieldStringValue));
    }
    std::vector<std::filesystem::path> urls = co_await present(std::move(dialog), std::move(token));
    // A save has one destination, so anything after the first path is dropped.
    if (urls.size() > 1) {
        urls.resize(1);
    }
    co_return selectionOf(std::move(urls));
}

QCoro::Task<std::vector<std::filesystem::path>> TarrowFilePicker::present(std::unique_ptr<QFileDialog> dialog,
                                                                          CancellationToken token)
{
    // Returns before any state is touched, so the dialog already open keeps its activePanel_ and
    // its pin.
    if (isPresenting_) {
        co_return {};
    }
    // Keeps the picker alive while the task is suspended, even if its other owners let go.
    const std::shared_ptr<TarrowFilePicker> self = shared_from_this();
    isPresenting_ = true;
    activePanel_ = dialog.get();
    // Identifies this showing. If dialog 1 is cancelled but the queued call runs once dialog 2 is
    // up, 1 no longer equals 2 and dialog 2 stays open.
    const std::uint64_t presentation = ++presentationNumber_;
    auto pin = presentationPinning_->pin("file-picker");

    std::vector<std::filesystem::path> urls;
    // A token cancelled beforehand shows no dialog, but still passes through the clean-up below.
    if (!token.isCancelled()) {
        int response = QDialog::Rejected;
        const std::shared_ptr<Wakeup> finished = Wakeup::make();
        // Only the first answer counts: a dialog closed again before this task resumes keeps it.
        QObject::connect(dialog.get(), &QDialog::finished, dialog.get(), [&response, finished](int result) {
            if (!finished->isFinished()) {
                response = result;
                finished->resume();
            }
        });

        // The dialog's window is created here so it can belong to the panel window before it
        // is shown; the dialog goes away with that window.
        dialog->winId();
        if (QWindow* panelWindow = panelWindowProvider_ ? panelWindowProvider_() : nullptr) {
            dialog->windowHandle()->setTransientParent(panelWindow);
            // The dialog is the connection's context, so the connection ends with it. Rejecting
            // also wakes the waiting task, which would otherwise never finish.
            QObject::connect(panelWindow, &QObject::destroyed, dialog.get(),
                             [dialog = dialog.get()] { dialog->reject(); });
        }

        // A cancel may come from any thread; the dialog is closed on the main thread.
        const std::weak_ptr<TarrowFilePicker> weakSelf = self;
        // The registration is held in this block, so it lasts across the wait below.
        const CancellationRegistration cancellation = token.onCancel([weakSelf, presentation] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weakSelf, presentation] {
                    const auto picker = weakSelf.lock();
                    if (picker && picker->presentationNumber_ == presentation && picker->activePanel_) {
                        picker->activePanel_->reject();
                    }
                },
                Qt::QueuedConnection);
        });

        // open() returns at once, unlike exec(), so the event loop keeps running while the task
        // waits.
        dialog->open();
        dialog->raise();
        dialog->activateWindow();
        co_await finished->wait();

        // After a rejection, urls stays empty whatever was highlighted in the dialog.
        if (response == QDialog::Accepted) {
            urls = pathsOf(dialog->selectedFiles());
        }
    }

    // Runs for answered, rejected and never shown dialogs alike; the next request is refused until
    // isPresenting_ is cleared. The pointer is cleared while the dialog still exists, so a late
    // cancel finds null and not a dead dialog.
    pin->release();
    isPresenting_ = false;
    activePanel_ = nullptr;
    co_return urls;
}
