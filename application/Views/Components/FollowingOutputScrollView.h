#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Views/Components/FollowingScrollModel.h"

#include <QColor>
#include <QScrollArea>
#include <QScrollBar>

#include <optional>

// A vertical scroll view that keeps the end of growing content in view unless the person has
// scrolled away from it (FollowingScrollModel decides). Its scroll bar lies over the trailing
// edge instead of taking layout width, so growing text never reflows when the bar appears.
//
// X11 wheels report no scroll phases: a wheel event counts as the person scrolling until the
// wheel has paused for 0.2 s on the clock; dragging the bar counts from press to release. Our
// own scrolling never counts. A due scroll to the end runs on the next event-loop turn, or at
// once when the content settles; a newer one replaces it, and hiding the view cancels it.
class FollowingOutputScrollView final : public QScrollArea {
public:
    FollowingOutputScrollView(Clock& clock, bool startsFollowingLatest, QWidget* parent = nullptr);
    ~FollowingOutputScrollView() override;

    // Takes ownership of `content`, shown above a 1-point end marker.
    void setContent(QWidget* content);
    // The content's background: transparent (none), or the one opaque colour painted behind the
    // view, which the content then paints itself, so that nothing behind it is painted again
    // whenever the content changes or scrolls.
    void setContentBackground(std::optional<QColor> color);
    QWidget* content() const { return content_; }

    // Lays the changed content out now, and scrolls to its end now when that is due, so that
    // the new text and the scroll reach the screen in one paint rather than two.
    void settleContent();

    const FollowingScrollModel& model() const { return model_; }
    QScrollBar* overlayScrollBar() const { return overlay_; }

    static constexpr double wheelPause = 0.2;
    // The scroll bar drawn over the content's trailing edge while the content is longer than the view.
    static constexpr int scrollBarWidth = 8;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> endWheelAfterPause(Clock& clock, LifetimeGuard::Watcher watcher,
                                            FollowingOutputScrollView* view, CancellationToken token);

    FollowingScrollModel::ScrollMetrics currentMetrics() const;
    void reportGeometry();
    void changePhase(FollowingScrollModel::ScrollPhase phase);
    void scheduleScrollToBottom();
    void scrollToBottomIfDue(unsigned generation);
    // The person scrolls on (wheel, track click): the scroll counts as theirs until it pauses.
    void extendWheelScrolling();
    void cancelScheduledScroll() { ++scrollGeneration_; }
    void placeOverlay();

    Clock& clock_;
    FollowingScrollModel model_;
    FollowingScrollModel::ScrollMetrics lastMetrics_;
    QWidget* container_;
    QWidget* content_ = nullptr;
    std::optional<QColor> contentBackground_;
    QScrollBar* overlay_;
    unsigned scrollGeneration_ = 0;
    Clock::Instant wheelDeadline_{};
    bool wheelWaiterRunning_ = false;
    CancellationToken lifetimeToken_;
    LifetimeGuard guard_;
};
