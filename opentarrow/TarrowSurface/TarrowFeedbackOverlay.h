#pragma once

#include "Support/Date.h"
#include "TarrowSurface/TarrowChromeForm.h"
#include "TarrowSurface/TarrowFeedbackEvent.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <optional>

// Paints a feedback play along the chrome's outline, over the chrome: a blurred glow in the tint
// with a bright band sweeping across it from left to right, or, when reduced motion applies, a
// plain tinted outline. Both swell and fade with the play (sin(π·progress)) and only brighten what
// lies beneath. It holds no state of its own beyond caches: everything follows from the event
// and the time given. It never takes pointer input; the view that owns it lets events through.
class TarrowFeedbackOverlay {
public:
    // The play to draw; none draws nothing.
    std::optional<TarrowFeedbackEvent> event;
    TarrowChromeForm form = TarrowChromeForm::notch;
    // The chrome's current corner radii.
    double topCornerRadius = 0;
    double bottomCornerRadius = 0;
    // The desktop's reduced-motion setting; selects the plain outline for events that respect it.
    bool reduceMotion = false;

    // How far the play has come, `elapsed` seconds after its start: the fraction of the duration,
    // from 0 to 1, or of the current cycle (always below 1) when it repeats; 0 before the start
    // and 1 for a duration that cannot be played.
    static double progressValue(const TarrowFeedbackEvent& event, double elapsed);

    // Whether the play is under way at `now` (its start still ahead included), so that the view
    // asks for frames only while this holds.
    bool isVisible(Date now) const;

    // Paints the play as it is at `now` over the chrome laid out in `chromeRect`. The strokes are
    // centred on the outline, so they reach a few points past the rect.
    void paint(QPainter& painter, const QRectF& chromeRect, Date now) const;
    // Where the play can change anything inside `paintArea` (the chrome's rect with room around
    // it): a band along the outline, so that a frame of the play repaints only that band and
    // not everything the chrome shows.
    QRegion paintedBand(const QRectF& chromeRect, const QRect& paintArea, double devicePixelRatio) const;

private:
    // The blurred glow for one outline and tint; kept between frames, as only its opacity changes.
    struct GlowKey {
        TarrowChromeForm form;
        double topCornerRadius;
        double bottomCornerRadius;
        QSizeF size;
        QColor tint;
        double devicePixelRatio;

        bool operator==(const GlowKey&) const = default;
    };

    // `strength`: the play's envelope times the painter's opacity.
    void paintPlainOutline(QPainter& painter, const QPainterPath& outline, double strength) const;
    void paintShimmer(QPainter& painter, const QRectF& chromeRect, const QPainterPath& outline, double progress,
                      double strength) const;
    const QImage& glow(const GlowKey& key, QPointF& offset) const;

    mutable std::optional<GlowKey> glowKey;
    mutable QImage glowImage;
    mutable QPointF glowOffset;
};
