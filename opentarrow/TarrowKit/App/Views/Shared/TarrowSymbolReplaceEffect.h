#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowAnimation/TarrowAnimation.h"

#include <QColor>
#include <QRectF>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class TarrowFrameClock;

// A symbol that gives way to another with the replace effect: the old symbol shrinks to half its
// size and fades out in the colour it was last drawn in, while the new one grows from half its
// size and fades in, in the colour it is drawn in now, both in the same box, along the animation
// of the change (so a colour that changes with the symbol changes with it). With reduced motion, or without an animation, the new
// symbol is there at once. Views that draw a changing symbol (a padlock that opens, a copy glyph
// that turns into a check mark) hold one and paint it where they drew the symbol.
// Main thread only; the frame clock must outlive it.
class TarrowSymbolReplaceEffect {
public:
    // One symbol as it is drawn now.
    struct Layer {
        std::string symbol;
        double opacity = 1;
        double scale = 1;

        bool operator==(const Layer&) const = default;
    };

    // `repaint` runs whenever what is drawn changes.
    TarrowSymbolReplaceEffect(TarrowFrameClock& frameClock, std::string symbol, std::function<void()> repaint);
    TarrowSymbolReplaceEffect(const TarrowSymbolReplaceEffect&) = delete;
    TarrowSymbolReplaceEffect& operator=(const TarrowSymbolReplaceEffect&) = delete;

    const std::string& symbol() const { return symbol_; }
    // The same name changes nothing; a change during a replacement replaces what is drawn now.
    void setSymbol(std::string symbol, std::optional<TarrowAnimation> animation);

    bool isReplacing() const { return outgoing_.has_value(); }
    // What `paint` draws, the outgoing symbol first.
    std::vector<Layer> layers() const;
    // Draws the layers in `box` (TarrowSymbolImage, at `weight`) in `color`.
    void paint(QPainter& painter, const QRectF& box, const QColor& color, double weight) const;

private:
    std::string symbol_;
    std::optional<std::string> outgoing_;
    QColor outgoingColor_;
    mutable QColor lastColor_;
    TarrowAnimatedValue<double> progress_;
    std::function<void()> repaint_;
};
