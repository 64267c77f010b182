#pragma once

#include "Support/CancellationToken.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/OrvaneViewContext.h"

#include <QColor>
#include <QPointer>

#include <optional>

// The small indeterminate progress spinner: a ring of spokes whose brightest spoke walks round
// once a second, drawn from the wall-clock date so every spinner on screen turns in step. While
// shown it wakes only when the next spoke takes the lead (eight times a second) and repaints then.
// Size (points, square) and colour are parameters; an invalid colour draws in the secondary
// text colour of its window's theme (the panel's secondary label colour inside the panel).
class OrvaneSpinner final : public TarrowEnvironmentView {
public:
    static constexpr int spokeCount = 8;

    OrvaneSpinner(const OrvaneViewContext& context, double size, QColor color = {}, QWidget* parent = nullptr);
    ~OrvaneSpinner() override;

    void setColor(QColor color);
    // The brightest spoke at `secondsSinceReferenceDate`.
    static int leadingSpoke(double secondsSinceReferenceDate);
    bool isAnimating() const { return turning_.has_value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    OrvaneViewContext context_;
    double size_;
    QColor color_;
    void stopTurning();
    static QCoro::Task<> turn(QPointer<OrvaneSpinner> view, CancellationToken token);

    int paintedSpoke_ = -1;
    std::optional<CancellationToken> turning_;
};
