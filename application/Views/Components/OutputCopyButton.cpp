#include "Views/Components/OutputCopyButton.h"

#include "Ports/PlainTextPasteboard.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowFontSpec.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSymbolPaths.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr double cornerRadius = 9;
constexpr double symbolBox = 14; // an 11-point symbol

} // namespace

OutputCopyButton::OutputCopyButton(const OrvaneViewContext& context, SharedText text, std::string contentName,
                                   bool shownWithoutFocus, QWidget* parent)
    : TarrowEnvironmentButton(parent), context_(context), text_(std::move(text)), contentName_(std::move(contentName)),
      shownWithoutFocus_(shownWithoutFocus),
      feedback_(context.clock, [this](bool animated) { copiedChanged(animated); }),
      symbol_(context.frameClock, "doc.on.doc", [this] { update(); }), copiedLook_(context.frameClock, 0),
      opacity_(context.frameClock, shownWithoutFocus ? 1 : 0)
{
    OrvaneSymbolPaths::registerAll();
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    easeInteraction(context.frameClock, *changeAnimation());
    for (auto* value : {&copiedLook_, &opacity_}) {
        value->setOnChange([this](const double&) { update(); });
    }
    setAction([this] { copy(); });
    updatePresence();
}

void OutputCopyButton::setContentName(std::string contentName)
{
    contentName_ = std::move(contentName);
    setToolTip(helpText());
    notifyAccessibleLabelChanged();
}

void OutputCopyButton::setShownWithoutFocus(bool shown)
{
    if (shownWithoutFocus_ == shown) {
        return;
    }
    shownWithoutFocus_ = shown;
    updatePresence();
}

void OutputCopyButton::copy()
{
    if (!context_.pasteboard.writePlainText(text_)) {
        return; // a refused write shows nothing
    }
    feedback_.copySucceeded();
}

QString OutputCopyButton::helpText() const
{
    return isCopied() ? QStringLiteral("Copied") : QStringLiteral("Copy ") + QString::fromStdString(contentName_);
}

QString OutputCopyButton::accessibleLabel() const
{
    const QString name = QString::fromStdString(contentName_);
    return isCopied() ? capitalizedWords(name) + QStringLiteral(" copied") : QStringLiteral("Copy ") + name;
}

QString OutputCopyButton::capitalizedWords(const QString& text)
{
    QString result = text;
    bool atWordStart = true;
    for (QChar& character : result) {
        if (character.isSpace()) {
            atWordStart = true;
        } else if (atWordStart) {
            character = character.toUpper();
            atWordStart = false;
        }
    }
    return result;
}

std::optional<TarrowAnimation> OutputCopyButton::changeAnimation() const
{
    return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.1);
}

void OutputCopyButton::copiedChanged(bool animated)
{
    const bool copied = isCopied();
    const auto animation = animated ? changeAnimation() : std::nullopt;
    const bool reduceMotion = TarrowMotionPreference::shared().reduceMotion();
    symbol_.setSymbol(copied ? "checkmark" : "doc.on.doc", reduceMotion ? std::nullopt : animation);
    copiedLook_.set(copied ? 1 : 0, animation);
    setToolTip(helpText());
    notifyAccessibleLabelChanged();
    update();
}

void OutputCopyButton::updatePresence()
{
    const bool present = shownWithoutFocus_ || hasKeyboardFocus();
    opacity_.set(present ? 1 : 0, changeAnimation());
    setAttribute(Qt::WA_TransparentForMouseEvents, !present);
    setToolTip(helpText());
}

void OutputCopyButton::paintEvent(QPaintEvent*)
{
    const auto theme = environment().theme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_.presentedValue());
    const QRectF bounds = rect();
    const double scale = 1 - 0.04 * pressAmount();
    painter.translate(bounds.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());

    const QPainterPath shape = tarrowRoundedRect(bounds.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius);
    const double fill = std::max(hoverAmount(), pressAmount());
    if (fill > 0) {
        painter.fillPath(shape, withOpacity(theme.subtleFill, fill));
    }
    paintFocusOutline(painter, shape, 1.5);
    const QColor color = mixedColor(theme.secondaryLabel, theme.accent, copiedLook_.presentedValue());
    const QRectF box(bounds.center() - QPointF(symbolBox / 2, symbolBox / 2), QSizeF(symbolBox, symbolBox));
    symbol_.paint(painter, box, color, TarrowSymbolImage::weightFor(QFont::DemiBold));
}

void OutputCopyButton::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous()) {
        feedback_.disappear();
    }
    TarrowEnvironmentButton::hideEvent(event);
}
