/*
 * Fades one symbol into another within a single box. setSymbol keeps the old name in outgoing_ and
 * runs progress_ from 0 to 1; each change asks the owner to repaint, and paint draws what layers()
 * works out from the presented progress. An empty outgoing_ means a single layer at full size and
 * opacity.
 */
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr double smallestScale = 0.5;

} // namespace

TarrowSymbolReplaceEffect::TarrowSymbolReplaceEffect(TarrowFrameClock& frameClock, std::string symbol,
                                                     std::function<void()> repaint)
    : symbol_(std::move(symbol)), progress_(frameClock, 1.0), repaint_(std::move(repaint))
{
    progress_.setOnChange([this](const double&) { repaint_(); });
    progress_.setOnFinished([this] {
        // The value is checked so that a finish reported short of 1 cannot drop a symbol that is
        // still fading out.
        if (outgoing_ && progress_.presentedValue() >= 1) {
            outgoing_.reset();
            repaint_();
        }
    });
}

void TarrowSymbolReplaceEffect::setSymbol(std::string symbol, std::optional<TarrowAnimation> animation)
{
    if (symbol == symbol_) {
        return;
    }
    if (!animation || TarrowMotionPreference::shared().reduceMotion()) {
        symbol_ = std::move(symbol);
        outgoing_.reset();
        progress_.set(1, std::nullopt);
        repaint_();
        return;
    }
    // Only one outgoing symbol is kept: if C is set while A gives way to B, A is dropped and B
    // starts to leave.
    outgoing_ = std::exchange(symbol_, std::move(symbol));
    outgoingColor_ = lastColor_;
    progress_.set(0, std::nullopt);
    progress_.set(1, animation);
    repaint_();
}

std::vector<TarrowSymbolReplaceEffect::Layer> TarrowSymbolReplaceEffect::layers() const
{
    if (!outgoing_) {
        return {Layer{symbol_, 1, 1}};
    }
    const double progress = progress_.presentedValue();
    // Only the incoming scale uses the unclamped progress, so an animation that overshoots shows
    // as a bounce: at 1.1 the new symbol has scale 0.5 + 0.5 * 1.1 = 1.05 while its opacity stays
    // 1.
    const double in = std::clamp(progress, 0.0, 1.0);
    return {
        Layer{*outgoing_, 1 - in, 1 - (1 - smallestScale) * in},
        Layer{symbol_, in, smallestScale + (1 - smallestScale) * progress},
    };
}

void TarrowSymbolReplaceEffect::paint(QPainter& painter, const QRectF& box, const QColor& color, double weight) const
{
    // Kept for setSymbol, which has no colour of its own to give the outgoing layer; before a
    // first paint it is invalid and the current colour serves instead.
    lastColor_ = color;
    const auto drawn = layers();
    for (std::size_t index = 0; index < drawn.size(); ++index) {
        const Layer& layer = drawn[index];
        if (layer.opacity <= 0 || layer.scale <= 0) {
            continue;
        }
        const bool outgoing = index == 0 && drawn.size() > 1;
        const QColor& layerColor = outgoing && outgoingColor_.isValid() ? outgoingColor_ : color;
        QRectF scaled(0, 0, box.width() * layer.scale, box.height() * layer.scale);
        scaled.moveCenter(box.center());
        painter.save();
        painter.setOpacity(painter.opacity() * layer.opacity);
        TarrowSymbolImage::paint(painter, layer.symbol, scaled, layerColor, weight);
        painter.restore();
    }
}
