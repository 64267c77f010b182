/*
 * Shows one content widget as a card that takes space, fades and blurs in timed steps.
 * Measurements, wrapper requests and inputs flow into presentation_, whose state changes come back
 * through retarget as new targets for the animated frame, opacity and blur. Each animation step
 * ends in refresh, which places the content, switches pointer handling, reports the frame and
 * repaints. While the card is partly shown, paintEvent draws a picture of it; once opacity and
 * blur are at rest, the real content widget takes over.
 */
#include "TarrowSurface/TarrowAttachedAccessoryHost.h"

#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowKit/TarrowPainting.h"
#include "TarrowSurface/TarrowAttachedAccessoryContent.h"
#include "TarrowSurface/TarrowBackdropPainter.h"

#include "TarrowSurface/TarrowBlurModifier.h"

#include <QEvent>
#include <QLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

TarrowAttachedAccessoryHost::TarrowAttachedAccessoryHost(Clock& clock, TarrowFrameClock& frameClock, QWidget* content,
                                                         const Inputs& inputs, QWidget* parent)
    : QWidget(parent), inputs_(inputs), content_(content), presentation_(clock, presentationInputs(inputs)),
      frame_(frameClock, QSizeF(0, 0)), opacity_(frameClock, 0.0), blur_(frameClock, presentation_.blurRadius())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size hint follows the animated frame, so each step asks the parent's layout to measure
    // the host again.
    frame_.setOnChange([this](const QSizeF&) {
        updateGeometry();
        refresh();
    });
    opacity_.setOnChange([this](const double&) { refresh(); });
    // isFullyShown also requires that the animation has ended, so the end needs its own refresh to
    // bring in the content widget.
    opacity_.setOnFinished([this] { refresh(); });
    blur_.setOnChange([this](const double&) { refresh(); });
    blur_.setOnFinished([this] { refresh(); });
    // The presentation assigns its state inside a transaction, so the current transaction here
    // carries the animation chosen for that step.
    presentation_.setOnStateChange([this] { retarget(TarrowTransaction::current(), TarrowTransaction::current()); });
    if (content_ != nullptr) {
        content_->setParent(this);
        content_->hide();
        content_->installEventFilter(this);
    }
    measureContent();
    contentPresentationChanged();
    refresh();
}

// Qt deletes children with their parent, so the borrowed content must be detached here. The
// QPointer is null if the content was deleted earlier.
TarrowAttachedAccessoryHost::~TarrowAttachedAccessoryHost()
{
    if (content_ != nullptr) {
        content_->removeEventFilter(this);
        content_->hide();
        content_->setParent(nullptr);
    }
}

TarrowAttachedAccessoryPresentation::Inputs TarrowAttachedAccessoryHost::presentationInputs(const Inputs& inputs)
{
    return {inputs.style, inputs.isChromeExpanded, inputs.collapsedChromeWidth, inputs.chromeDismissalRetention,
            inputs.reduceMotion};
}

void TarrowAttachedAccessoryHost::setInputs(const Inputs& inputs)
{
    const bool expansionChanged = inputs.isChromeExpanded != inputs_.isChromeExpanded;
    inputs_ = inputs;
    measureContent();
    presentation_.setInputs(presentationInputs(inputs));
    const auto& current = TarrowTransaction::current();
    // A flip between expanded and collapsed moves the frame with the chrome; other updates use the
    // surrounding transaction. The presentation needs the new inputs first, since its reduced
    // motion setting can replace the animation.
    retarget(expansionChanged ? presentation_.chromeGeometryAnimation(inputs.chromeGeometryAnimation) : current,
             current);
}

void TarrowAttachedAccessoryHost::setOnFrameChange(std::function<void(std::optional<QRectF>)> onFrameChange)
{
    onFrameChange_ = std::move(onFrameChange);
    // Forgetting the last report makes a new listener hear the current frame at once. While the
    // card is hidden the frame is absent, which equals the reset value, so nothing is reported.
    reportedFrame_.reset();
    reportFrame();
}

QRectF TarrowAttachedAccessoryHost::cardRect() const
{
    const QSizeF card = presentation_.cardSize();
    // A host narrower than the card gives a negative left edge, so both sides are cut alike: width
    // 100 and card 300 give -100.
    return QRectF((width() - card.width()) / 2, presentation_.gap(), card.width(), card.height());
}

QPainterPath TarrowAttachedAccessoryHost::cardOutline() const
{
    return tarrowRoundedRect(cardRect(), inputs_.style.cornerRadius);
}

QSize TarrowAttachedAccessoryHost::sizeHint() const
{
    const QSizeF frame = frame_.presentedValue();
    // Rounded up so that a fractional frame gets its full space: 240.2 becomes 241.
    return QSize(static_cast<int>(std::ceil(std::max(frame.width(), 0.0))),
                 static_cast<int>(std::ceil(std::max(frame.height(), 0.0))));
}

void TarrowAttachedAccessoryHost::contentPresentationChanged()
{
    presentation_.setRequestedPresentation(TarrowAttachedAccessoryContent::presentationRequest(content_));
}

bool TarrowAttachedAccessoryHost::eventFilter(QObject* watched, QEvent* event)
{
    // Sent to the content when its layout is invalidated, as when a child's size hint changes. The
    // event still goes on to the content.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        measureContent();
        contentPresentationChanged();
    }
    return QWidget::eventFilter(watched, event);
}

bool TarrowAttachedAccessoryHost::event(QEvent* event)
{
    // The content's own size hint changed.
    if (event->type() == QEvent::LayoutRequest) {
        measureContent();
    }
    return QWidget::event(event);
}

void TarrowAttachedAccessoryHost::measureContent()
{
    QSizeF size(0, 0);
    if (content_ != nullptr) {
        // An active layout reports later changes of the content with a layout request,
        // hidden or not.
        if (content_->layout() != nullptr) {
            content_->layout()->activate();
        }
        const QSize hint = content_->sizeHint();
        size = QSizeF(std::max(hint.width(), 0), std::max(hint.height(), 0));
    }
    if (size == presentation_.contentSize()) {
        return;
    }
    presentation_.setContentSize(size);
    const auto& current = TarrowTransaction::current();
    retarget(current, current);
}

// Frame and appearance take separate animations because the frame can move with the chrome while
// fade and blur follow the transaction.
void TarrowAttachedAccessoryHost::retarget(std::optional<TarrowAnimation> frameAnimation,
                                           std::optional<TarrowAnimation> appearanceAnimation)
{
    // Setting an unchanged target would hand a motion in flight over to another animation.
    if (frame_.targetValue() != presentation_.frameSize()) {
        frame_.set(presentation_.frameSize(), frameAnimation);
    }
    const double opacity = presentation_.surfaceVisible() ? 1 : 0;
    if (opacity_.targetValue() != opacity) {
        opacity_.set(opacity, appearanceAnimation);
    }
    if (blur_.targetValue() != presentation_.blurRadius()) {
        blur_.set(presentation_.blurRadius(), appearanceAnimation);
    }
    refresh();
}

void TarrowAttachedAccessoryHost::refresh()
{
    placeContent();
    updateInteraction();
    reportFrame();
    update();
}

void TarrowAttachedAccessoryHost::placeContent()
{
    if (content_ == nullptr) {
        return;
    }
    const auto& insets = inputs_.style.contentInsets;
    const QRectF card = cardRect();
    const QSizeF size = presentation_.contentSize();
    content_->setGeometry(static_cast<int>(std::lround(card.left() + insets.leading)),
                          static_cast<int>(std::lround(card.top() + insets.top)),
                          static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
    // During a fade the hidden widget is drawn through cardPicture instead.
    content_->setVisible(isFullyShown());
}

bool TarrowAttachedAccessoryHost::isFullyShown() const
{
    return presentation_.surfaceVisible() && presentation_.hasContentSize() && !opacity_.isAnimating()
           && opacity_.presentedValue() >= 1 && !blur_.isAnimating() && blur_.presentedValue() <= 0;
}

void TarrowAttachedAccessoryHost::updateInteraction()
{
    // Follows the target state, not the drawn opacity: the pointer is taken as soon as a fade-in
    // begins and passes through as soon as a fade-out begins. The attribute also covers child
    // widgets.
    setAttribute(Qt::WA_TransparentForMouseEvents, !presentation_.surfaceVisible());
}

void TarrowAttachedAccessoryHost::reportFrame()
{
    std::optional<QRectF> frame;
    if (presentation_.surfaceVisible() && !rect().isEmpty()) {
        frame = QRectF(geometry());
    }
    if (frame == reportedFrame_) {
        return;
    }
    // Stored before the call, so a listener that reads reportedFrame or causes another report
    // meets the new value.
    reportedFrame_ = frame;
    if (onFrameChange_) {
        onFrameChange_(frame);
    }
}

void TarrowAttachedAccessoryHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void TarrowAttachedAccessoryHost::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    reportFrame();
}

void TarrowAttachedAccessoryHost::paintCardBackdrop(QPainter& painter, const QRectF& card) const
{
    TarrowBackdropPainter::paint(painter, inputs_.backdrop, tarrowRoundedRect(card, inputs_.style.cornerRadius), card,
                                 TarrowBackdropPainter::appearanceOf(palette()));
}

QImage TarrowAttachedAccessoryHost::cardPicture() const
{
    const QRectF card = cardRect();
    const qreal scale = devicePixelRatioF();
    // The picture is sized in device pixels, and the ratio set below lets the painter keep using
    // logical units: a width of 100.5 at scale 2 gives 201 pixels.
    QImage picture(static_cast<int>(std::ceil(card.width() * scale)),
                   static_cast<int>(std::ceil(card.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QRectF local(QPointF(0, 0), card.size());
    paintCardBackdrop(painter, local);
    if (content_ != nullptr) {
        const auto& insets = inputs_.style.contentInsets;
        painter.setClipPath(tarrowRoundedRect(local, inputs_.style.cornerRadius));
        const QPoint contentOrigin(static_cast<int>(std::lround(insets.leading)),
                                   static_cast<int>(std::lround(insets.top)));
        // DrawChildren alone leaves out the content's window background, which could cover the
        // backdrop.
        content_->render(&painter, contentOrigin, QRegion(), QWidget::DrawChildren);
    }
    return picture;
}

void TarrowAttachedAccessoryHost::paintEvent(QPaintEvent*)
{
    const double opacity = opacity_.presentedValue();
    if (opacity <= 0 || !presentation_.hasContentSize()) {
        return;
    }
    QPainter painter(this);
    // A narrowed or collapsing frame cuts the card.
    painter.setClipRect(rect());
    const QRectF card = cardRect();
    // The content widget is visible now and paints itself on top as a child.
    if (isFullyShown()) {
        paintCardBackdrop(painter, card);
        return;
    }
    // The blur spreads past the card's edge; the frame still cuts it.
    const TarrowBlurModifier blur{blur_.presentedValue()};
    const QImage picture = blur.applied(cardPicture());
    const double spread = blur.intensity > 0 ? blur.spread(devicePixelRatioF()) : 0;
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    // The blurred picture is larger by the spread on every side; moving its origin up and left by
    // the same amount keeps the card in place.
    painter.drawImage(card.topLeft() - QPointF(spread, spread), picture);
}
