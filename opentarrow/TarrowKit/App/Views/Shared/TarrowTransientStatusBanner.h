#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/TarrowResolvedTheme.h"
#include "TarrowKit/App/TarrowStatus.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QPointer>
#include <QRectF>

#include <optional>

class AppState;
class TarrowEnvironmentButton;
class TarrowFrameClock;
class TarrowSnapshotTransition;

// The panel's message card under the top bar: the status's severity glyph in the accent colour,
// its message wrapped onto as many lines as it needs, the status's action as a button under the
// message when it has one, and a button that dismisses it. Hidden (no
// space taken) while the shell has no status; a new status replaces the text in place.
// With a frame clock the card moves in from the top edge while it fades in, and only fades
// out, along the chrome's status-banner motion (at once with reduced motion).
// Main thread only; the state must outlive the banner.
class TarrowTransientStatusBanner final : public TarrowEnvironmentView {
public:
    // Where the parts of the card go at a width.
    struct Layout {
        QRectF glyph;
        QRectF message;
        QRectF dismiss;
        // Empty without an action.
        QRectF action;
        double height = 0;
    };

    TarrowTransientStatusBanner(AppState& appState, TarrowResolvedTheme theme, QWidget* parent = nullptr);
    ~TarrowTransientStatusBanner() override;

    void setTheme(const TarrowResolvedTheme& theme);
    // The clock must outlive the banner.
    void animateWith(TarrowFrameClock& frameClock) { frameClock_ = &frameClock; }
    bool isTransitioning() const;
    Layout layout(double width) const;
    TarrowEnvironmentButton* dismissButton() const { return dismiss_; }
    TarrowEnvironmentButton* actionButton() const { return action_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(const std::optional<TarrowStatus>& status);
    TarrowSnapshotTransition* transition();

    AppState& appState_;
    TarrowResolvedTheme theme_;
    std::optional<TarrowStatus> status_;
    TarrowEnvironmentButton* dismiss_;
    TarrowEnvironmentButton* action_;
    Subscription statusSubscription_;
    TarrowFrameClock* frameClock_ = nullptr;
    QPointer<TarrowSnapshotTransition> transition_;
};
