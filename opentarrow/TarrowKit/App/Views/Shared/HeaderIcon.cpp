#include "TarrowKit/App/Views/Shared/HeaderIcon.h"

#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"

HeaderIcon::HeaderIcon(std::string systemName, bool isActive, QColor activeColor, const QString& help,
                       std::function<void()> action, QWidget* parent)
    : HeaderGlyphButton(isActive, activeColor, help, std::move(action), {}, parent), systemName_(std::move(systemName))
{
    setGlyph(
        [this](QPainter& painter, const QRectF& square, const QColor& color) { paintSymbol(painter, square, color); });
}

HeaderIcon::~HeaderIcon() = default;

void HeaderIcon::animateSymbolChanges(TarrowFrameClock& frameClock)
{
    replaceEffect_ = std::make_unique<TarrowSymbolReplaceEffect>(frameClock, systemName_, [this] { update(); });
}

bool HeaderIcon::isReplacingSymbol() const
{
    return replaceEffect_ && replaceEffect_->isReplacing();
}

void HeaderIcon::setSystemName(std::string systemName)
{
    if (systemName_ == systemName) {
        return;
    }
    systemName_ = std::move(systemName);
    if (replaceEffect_) {
        replaceEffect_->setSymbol(systemName_, TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.16));
    }
    update();
}

void HeaderIcon::paintSymbol(QPainter& painter, const QRectF& square, const QColor& color) const
{
    const TarrowFontSpec& font = environment().typography.headerIcon;
    if (replaceEffect_) {
        const double side = TarrowSymbolImage::glyphSize(font);
        const QPointF centre = square.center();
        replaceEffect_->paint(painter, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), color,
                              TarrowSymbolImage::weightFor(font.weight.value_or(QFont::Normal)));
        return;
    }
    TarrowSymbolImage::paint(painter, systemName_, square.center(), font, color);
}
