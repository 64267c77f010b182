#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "Support/Clock.h"
#include "Support/Date.h"
#include "Support/Subscription.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "DesignSystem/OrvaneAccessibleView.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneViewContext.h"

#include <QImage>
#include <QRegion>

#include <array>
#include <optional>

// The placeholder of a result that has no text yet: six rounded bars shaped like two short
// paragraphs, swept from the leading to the trailing edge by a soft highlight once every 1.55 s.
// The sweep is computed from the wall-clock date (seconds since 1 January 2001), so every
// skeleton on screen runs in step; it repaints at most 30 times a second and not at all while
// hidden or with reduced motion, when the bars stand still. It asks for 170 to 244 points of
// height, and takes less where the panel has no more room.
class OrvaneOutputSkeleton final : public TarrowEnvironmentView, public OrvaneAccessibleDescription {
public:
    static constexpr double sweepPeriod = 1.55;
    static constexpr double maximumPaintsPerSecond = 30;
    static constexpr int smallestHeight = 170;
    static constexpr int largestHeight = 244;
    static constexpr double stackHeight = 103;

    OrvaneOutputSkeleton(const OrvaneViewContext& context, OrvaneAction action, QWidget* parent = nullptr);
    ~OrvaneOutputSkeleton() override;

    void setAction(OrvaneAction action);

    // The six bars' widths for a bar width W: fractions of W, never under 44 points.
    static std::array<double, 6> barWidths(double width);
    // The highlight's width: 0.34 W, never under 72 points.
    static double highlightWidth(double width);
    // Where the highlight's leading edge is at `date`, from −H (before the bars) towards W.
    static double highlightOffset(double width, Date date);

    bool isAnimating() const { return animating_; }
    int paintCount() const { return paintCount_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleName() const override;
    QSize sizeHint() const override { return {320, smallestHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    bool onFrame(Clock::Instant now);
    // Where the swept bars lie: all that changes between two paints.
    QRect sweptRect() const;
    // Where the highlight lies now.
    QRect highlightBand() const;
    // The rows of the bars, across the whole width.
    QRegion barRows() const;

    OrvaneViewContext context_;
    OrvaneAction action_;
    bool shown_ = false;
    bool animating_ = false;
    int paintCount_ = 0;
    QRect lastBand_;
    QImage bars_;
    QImage mask_;
    QSize cachedSize_;
    QColor cachedFill_;
    double cachedRatio_ = 0;
    Subscription frames_;
    Subscription motionSubscription_;
    RenderOncePerTurn renders_;
};
