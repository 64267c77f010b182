#pragma once

#include "TarrowKit/App/TarrowFilePresenting.h"

#include <QFileDialog>

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QWindow;
class TarrowPresentationPinning;

// The shell's file picker: shows the desktop's open or save dialog, one at a time, and holds a
// pin ("file-picker") on the broker while it is up so the panel stays expanded. The dialog has
// no parent object; its window is kept above the panel window the provider names. Losing that
// window (the surface destroys it on hide, screen rebuild or display move), a cancelled token
// or the person's cancel close the dialog and answer none. Made with std::make_shared; main
// thread only.
class TarrowFilePicker final : public TarrowFilePresenting, public std::enable_shared_from_this<TarrowFilePicker> {
public:
    // The window the dialog belongs to, or none.
    using PanelWindowProvider = std::function<QWindow*()>;

    explicit TarrowFilePicker(std::shared_ptr<TarrowPresentationPinning> presentationPinning);
    ~TarrowFilePicker() override;

    using TarrowFilePresenting::open;
    using TarrowFilePresenting::save;

    QCoro::Task<Result> open(TarrowOpenOptions options, CancellationToken token) override;
    QCoro::Task<Result> save(TarrowSaveOptions options, CancellationToken token) override;

    void setPanelWindowProvider(PanelWindowProvider provider) { panelWindowProvider_ = std::move(provider); }

    const std::shared_ptr<TarrowPresentationPinning>& presentationPinning() const { return presentationPinning_; }
    bool isPresenting() const { return isPresenting_; }
    // The dialog on screen, for tests that answer it; none while idle.
    QFileDialog* activePanel() const { return activePanel_.data(); }

private:
    QCoro::Task<std::vector<std::filesystem::path>> present(std::unique_ptr<QFileDialog> dialog,
                                                            CancellationToken token);

    std::shared_ptr<TarrowPresentationPinning> presentationPinning_;
    PanelWindowProvider panelWindowProvider_;
    QPointer<QFileDialog> activePanel_;
    bool isPresenting_ = false;
    std::uint64_t presentationNumber_ = 0;
};
