#include "TarrowSurface/TarrowView.h"

#include "TarrowSurface/TarrowAnnouncement.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowAnimation/TarrowTransaction.h"
#include "TarrowSurface/Tarrow.h"
#include "TarrowSurface/TarrowAmbientColorBackground.h"
#include "TarrowSurface/TarrowAttachedAccessoryHost.h"
#include "TarrowSurface/TarrowBackdropPainter.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// How far what the chrome paints reaches past its frame: its antialiased edge. Everything
// painted inside it (entering content and its blur, the feedback strokes) is clipped to its
// outline, so that a frame repaints and sends the window system no more than the chrome.
constexpr double paintMargin = 1;
// The inner margins of a compact slot besides its outer margin: above and below the content.
constexpr double compactSlotTopInset = 4;
constexpr double compactSlotBottomInset = 8;
const TarrowAnimation ambientColorAnimation = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeInOut, 0.28);

// Hosted content as it shows over the chrome: what it and its children draw, on nothing.
// QWidget::grab() would fill the window colour of the palette below it first.
QImage snapshotOf(QWidget& content)
{
    const qreal ratio = content.devicePixelRatioF();
    QImage snapshot(content.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    snapshot.setDevicePixelRatio(ratio);
    snapshot.fill(Qt::transparent);
    content.render(&snapshot, QPoint(), QRegion(), QWidget::DrawChildren);
    return snapshot;
}

// A coordinate of a hosted view, which moves with the chrome, on whole pixels: its place at rest,
// moved by the whole pixels the chrome still has to go. Rounding each moving coordinate on its own
// would put the view a pixel off and back while a spring's last swings take the chrome a fraction
// of a pixel past its target and back, which leaves the chrome's own pixels as they are: the
// content would jump after everything else has come to rest.
int onWholePixels(double coordinate, double resting)
{
    return qRound(resting) + qRound(coordinate - resting);
}

// Repaints what a growing outline uncovers of `content`, in its coordinates. Qt repaints it
// as an update of `content` alone, which leaves out the descendants that fill their own
// background (a scroll view's content under an opaque colour): Qt takes such a widget to cover
// what lies under it and repaints it only where it is updated itself, so the rows it had outside
// the outline would keep what was there, nothing, until it next changes.
void repaintUncovered(QWidget& content, const QRegion& uncovered)
{
    if (uncovered.isEmpty()) {
        return;
    }
    for (QWidget* descendant : content.findChildren<QWidget*>()) {
        if (descendant->isWindow() || !descendant->isVisible()) {
            continue;
        }
        const QRegion own = uncovered.translated(-descendant->mapTo(&content, QPoint(0, 0))) & descendant->rect();
        if (!own.isEmpty()) {
            descendant->update(own);
        }
    }
}

} // namespace

// Paints the feedback play over everything the view hosts, and lets every event through.
class TarrowView::FeedbackLayer final : public QWidget {
public:
    explicit FeedbackLayer(TarrowView& view) : QWidget(&view), view_(view)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!view_.overlay_.event) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Like everything of the chrome, the play shows only inside its outline.
        painter.setClipPath(view_.chromePath());
        view_.overlay_.paint(painter, view_.chromeFrame_.presentedValue(), view_.tarrow_.currentDate());
    }

private:
    TarrowView& view_;
};

TarrowView::TarrowView(Tarrow& tarrow, QWidget* parent)
    : QWidget(parent), tarrow_(tarrow), model_(tarrow)
      // Hosted views may keep a copy of the action past the controller's life: it then does nothing.
      ,
      context_(
          [&tarrow, watcher = tarrow.lifetimeWatcher()] {
              if (watcher.isAlive()) {
                  tarrow.noteCompactActivity();
              }
          },
          [this] { return expanded_.content.data(); }),
      chromeFrame_(tarrow.frameClock()), topCornerRadius_(tarrow.frameClock()),
      bottomCornerRadius_(tarrow.frameClock()), ambientOpacity_(tarrow.frameClock()),
      compactOpacity_(tarrow.frameClock(), 1.0), feedbackLayer_(new FeedbackLayer(*this)),
      announcement_(new TarrowAnnouncement(this))
{
    setObjectName("opentarrow.surface");
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    context_.attachTo(this);

    const auto& content = tarrow_.content();
    const auto adopt = [this](HostedSlot& slot, QWidget* widget, TarrowContentTransition transition) {
        slot.transition = transition;
        slot.presence = std::make_unique<TarrowAnimatedValue<double>>(tarrow_.frameClock(), 0.0);
        slot.presence->setOnChange([this](const double&) { update(chromePaintArea(chromeFrame_.presentedValue())); });
        slot.presence->setOnFinished([this, &slot] {
            if (slot.content) {
                setContentVisible(slot, slot.isPresent);
            }
            slot.snapshot = QImage();
            slot.buffers = {};
        });
        if (!widget) {
            return;
        }
        slot.content = widget;
        widget->setParent(this);
        widget->hide();
        widget->installEventFilter(this);
    };
    adopt(leading_, tarrow_.disableCompactLeading() ? nullptr : content.compactLeading.get(),
          TarrowContentTransition::compactLeadingSlot());
    adopt(trailing_, tarrow_.disableCompactTrailing() ? nullptr : content.compactTrailing.get(),
          TarrowContentTransition::compactTrailingSlot());
    adopt(expanded_, content.expanded.get(), TarrowContentTransition::expandedContent());
    if (content.attachedAccessory) {
        accessoryHost_ = new TarrowAttachedAccessoryHost(tarrow_.clock(), tarrow_.frameClock(),
                                                         content.attachedAccessory.get(), {}, this);
        // The accessory card is not part of the chrome: its content gets neither the insets nor
        // the compact activity action.
        TarrowHostedContext::shieldFromSurface(accessoryHost_);
        accessoryHost_->setOnFrameChange([this](std::optional<QRectF> frame) {
            accessoryFrame_ = frame;
            reportAccessoryOutline();
        });
        updateAccessory();
    }
    feedbackLayer_->raise();

    chromeFrame_.setOnChange([this](const QRectF& frame) {
        update(chromeChangeArea(paintedChromeFrame_, frame));
        paintedChromeFrame_ = frame;
        placeContent();
        tarrow_.noteChromeOutline(chromePath());
    });
    topCornerRadius_.setOnChange([this](const double&) {
        update(chromePaintArea(chromeFrame_.presentedValue()));
        tarrow_.noteChromeOutline(chromePath());
    });
    bottomCornerRadius_.setOnChange([this](const double&) {
        update(chromePaintArea(chromeFrame_.presentedValue()));
        tarrow_.noteChromeOutline(chromePath());
    });
    ambientOpacity_.setOnChange([this](const double&) { update(expandedContentFrame().toAlignedRect()); });
    ambientOpacity_.setOnFinished([this] {
        if (ambientOpacity_.targetValue() == 0 && !context_.ambientColor()) {
            paintedAmbientColor_.reset();
            publishExpandedBackground();
        }
    });
    compactOpacity_.setOnChange([this](const double& opacity) { applyCompactOpacity(opacity); });

    // The model observes the state first, so it lays out the new state while it is assigned;
    // everything inside moves with the conversion spring.
    subscriptions_.push_back(tarrow_.statePublisher().sinkRemovingDuplicates([this](const TarrowState&) {
        updateLayout(tarrow_.transitionConfiguration().effectiveConversionAnimation());
    }));
    // Hovering a compact chrome lets it take the top bar's height; the controller holds the
    // new value once its observers are done.
    subscriptions_.push_back(tarrow_.isHoveringPublisher().sinkRemovingDuplicates([this](const bool&) {
        QMetaObject::invokeMethod(
            this, [this] { updateLayout(tarrow_.transitionConfiguration().effectiveConversionAnimation()); },
            Qt::QueuedConnection);
    }));
    subscriptions_.push_back(tarrow_.compactContentOpacityPublisher().sink(
        [this](const double& opacity) { compactOpacity_.set(opacity, TarrowTransaction::current()); }));
    subscriptions_.push_back(
        tarrow_.feedbackEventPublisher().sink([this](const std::optional<TarrowFeedbackEvent>& event) {
            overlay_.event = event;
            updateFeedbackFrames();
        }));
    publishExpandedBackground();
    subscriptions_.push_back(tarrow_.backdropPublisher().sink([this](const TarrowBackdrop&) {
        update(chromeFrame_.presentedValue().toAlignedRect());
        // Told before the new backdrop is held.
        QMetaObject::invokeMethod(
            this,
            [this] {
                updateAccessory();
                publishExpandedBackground();
            },
            Qt::QueuedConnection);
    }));
    subscriptions_.push_back(TarrowMotionPreference::shared().reduceMotion.sink(
        [this](const bool& reduce) { overlay_.reduceMotion = reduce; }));
    subscriptions_.push_back(context_.ambientColor.sink(
        [this](const std::optional<QColor>& color) { updateAmbientColor(color, ambientColorAnimation); }));

    // The view starts out as the state it was built in, so that the first change of state
    // moves from there: an opening grows out of the hidden chrome.
    updateLayout(std::nullopt);
}

TarrowView::~TarrowView()
{
    // The hosted content belongs to the controller and outlives every window.
    for (auto* slot : {&leading_, &trailing_, &expanded_}) {
        if (slot->content) {
            slot->content->removeEventFilter(this);
            slot->content->setGraphicsEffect(nullptr);
            slot->content->hide();
            slot->content->setParent(nullptr);
        }
    }
    subscriptions_.clear();
    if (accessoryHost_) {
        // It hands the accessory back to the controller.
        delete accessoryHost_;
        accessoryHost_ = nullptr;
        tarrow_.noteAttachedAccessoryOutline({}, {});
    }
}

void TarrowView::updateLayout(std::optional<TarrowAnimation> animation)
{
    measure();
    const TarrowState state = model_.state();
    context_.tarrowContentInsets = model_.contentInsets();
    chromeFrame_.set(model_.chromeFrame(), animation);
    topCornerRadius_.set(model_.topCornerRadius(), animation);
    bottomCornerRadius_.set(model_.bottomCornerRadius(), animation);
    setPresence(leading_, state == TarrowState::compact, animation);
    setPresence(trailing_, state == TarrowState::compact, animation);
    setPresence(expanded_, state == TarrowState::expanded, animation);
    updateAmbientColor(context_.ambientColor(), animation);
    overlay_.form = tarrow_.layoutForm();
    updateAccessory();
    placeContent();
    update(chromePaintArea(chromeFrame_.presentedValue()));
}

void TarrowView::measure()
{
    const TarrowState state = model_.state();
    if (state == TarrowState::compact) {
        if (leading_.content) {
            model_.noteCompactLeadingWidth(leading_.content->sizeHint().width()
                                           + TarrowViewModel::compactSlotOuterMargin);
        }
        if (trailing_.content) {
            model_.noteCompactTrailingWidth(trailing_.content->sizeHint().width()
                                            + TarrowViewModel::compactSlotOuterMargin);
        }
    }
    if (state == TarrowState::expanded && expanded_.content) {
        const auto& insets = tarrow_.style().expandedContentInsets;
        const QSize hint = expanded_.content->sizeHint().expandedTo(expanded_.content->minimumSizeHint());
        double width = hint.width() + insets.leading + insets.trailing;
        if (tarrow_.layoutForm() == TarrowChromeForm::notch) {
            width = std::max(width, tarrow_.notchSize().width());
        }
        const QSizeF room = expandedRoom();
        model_.noteExpandedSize(
            QSizeF(std::min(width, room.width()), std::min(hint.height() + insets.top + insets.bottom, room.height())));
    }
}

QSizeF TarrowView::expandedRoom() const
{
    // The window is as wide as its screen and half as high, and does not grow with its content:
    // on a small or strongly scaled screen the content gets what is left below the chrome's top
    // and above an accessory card, and scrolls what does not fit.
    const QSizeF panel = tarrow_.panelSize();
    if (panel.isEmpty()) {
        constexpr double unbounded = std::numeric_limits<double>::max();
        return QSizeF(unbounded, unbounded);
    }
    double height = panel.height() - model_.topPadding();
    if (accessoryHost_) {
        height -= accessoryHost_->sizeHint().height();
    }
    const double width = panel.width() - 2 * model_.topCornerRadius();
    return QSizeF(std::max(width, 0.0), std::max(height, 0.0));
}

void TarrowView::setPresence(HostedSlot& slot, bool present, std::optional<TarrowAnimation> animation)
{
    if (!slot.content || slot.isPresent == present) {
        return;
    }
    slot.isPresent = present;
    if (!animation) {
        slot.presence->set(present ? 1.0 : 0.0, std::nullopt);
        setContentVisible(slot, present);
        return;
    }
    // While it enters or leaves, the content is painted from a snapshot. It is pictured hidden:
    // Qt renders a visible widget only after sending every pending move and resize of its
    // window, the hidden slots' too, and the expanded content would lay out a text it does not
    // show at a size it never takes.
    placeContent();
    slot.content->hide();
    slot.content->resize(slot.frame.size().toSize());
    slot.snapshot = snapshotOf(*slot.content);
    slot.presence->set(present ? 1.0 : 0.0, animation);
}

void TarrowView::setContentVisible(HostedSlot& slot, bool visible)
{
    slot.content->setVisible(visible);
    // A window activated while its content was hidden (entering content is painted from a
    // snapshot) found no control to take the focus, and keeps none: the keys the person types
    // would reach no hosted view. The focus goes where the window's activation puts it, on the
    // first control Tab reaches.
    QWidget* panel = window();
    if (!visible || !panel->isActiveWindow() || QApplication::focusWidget()) {
        return;
    }
    for (QWidget* control = panel->nextInFocusChain(); control != panel; control = control->nextInFocusChain()) {
        if ((control->focusPolicy() & Qt::TabFocus) && !control->focusProxy() && control->isEnabled()
            && control->isVisibleTo(panel)) {
            control->setFocus(Qt::ActiveWindowFocusReason);
            return;
        }
    }
}

void TarrowView::updateAmbientColor(const std::optional<QColor>& color, std::optional<TarrowAnimation> animation)
{
    if (color && color != paintedAmbientColor_) {
        paintedAmbientColor_ = color;
        update(expandedContentFrame().toAlignedRect());
        publishExpandedBackground();
    }
    // The colour belongs to the expanded content: it goes with it and comes back with it.
    const double opacity = color && model_.state() == TarrowState::expanded ? 1.0 : 0.0;
    if (ambientOpacity_.targetValue() != opacity) {
        ambientOpacity_.set(opacity, animation);
    }
}

void TarrowView::publishExpandedBackground()
{
    std::optional<QColor> color;
    if (!paintedAmbientColor_) {
        const auto appearance = tarrow_.chromeAppearance().value_or(TarrowBackdropPainter::appearanceOf(palette()));
        color = TarrowBackdropPainter::uniformColor(tarrow_.backdrop(), appearance);
        if (color && color->alpha() != 255) {
            color.reset();
        }
    }
    if (color != context_.expandedBackground()) {
        context_.expandedBackground = color;
    }
}

QRectF TarrowView::expandedContentFrame() const
{
    const auto& insets = tarrow_.style().expandedContentInsets;
    return expanded_.frame.marginsAdded(QMarginsF(insets.leading, insets.top, insets.trailing, insets.bottom));
}

void TarrowView::placeContent()
{
    const QRectF chrome = chromeFrame_.presentedValue();
    const QRectF restingChrome = chromeFrame_.targetValue();
    const QSizeF notch = tarrow_.notchSize();
    const bool floating = tarrow_.layoutForm() == TarrowChromeForm::floating;
    const double sidePadding = floating ? model_.floatingRadius() : TarrowCompactGeometry::notchSidePadding;
    const double gap = floating ? TarrowCompactGeometry::floatingSlotGap : notch.width();
    const double leadingWidth = model_.compactGeometry().leadingWidth;
    const double trailingWidth = model_.compactGeometry().trailingWidth;
    const auto& insets = tarrow_.style().expandedContentInsets;
    const QSizeF expandedSize = model_.trackedExpandedSize();
    const double padding = topCornerRadius_.targetValue();
    // The slots' frames inside a chrome at `chrome`: leading, trailing, expanded.
    const auto framesIn = [&](const QRectF& chrome) {
        // A compact view keeps its own height, also where the pill between the slot's insets is
        // lower (a parent cuts its children off at its edges): it is centred on the middle of the
        // space the insets leave, and may reach into them.
        const double slotMiddle =
            chrome.top() + compactSlotTopInset + (notch.height() - compactSlotTopInset - compactSlotBottomInset) / 2;
        const auto compactFrame = [slotMiddle](const HostedSlot& slot, double left, double width) {
            const double height = slot.content ? std::max(slot.content->sizeHint().height(), 0) : 0;
            return QRectF(left, slotMiddle - height / 2, std::max(width, 0.0), height);
        };
        return std::array{
            compactFrame(leading_, chrome.left() + sidePadding + TarrowViewModel::compactSlotOuterMargin,
                         leadingWidth - TarrowViewModel::compactSlotOuterMargin),
            compactFrame(trailing_, chrome.left() + sidePadding + leadingWidth + gap,
                         trailingWidth - TarrowViewModel::compactSlotOuterMargin),
            QRectF(chrome.left() + padding + insets.leading, chrome.top() + insets.top,
                   std::max(expandedSize.width() - insets.leading - insets.trailing, 0.0),
                   std::max(expandedSize.height() - insets.top - insets.bottom, 0.0)),
        };
    };
    const auto frames = framesIn(chrome);
    const auto restingFrames = framesIn(restingChrome);
    const std::array hostedSlots{&leading_, &trailing_, &expanded_};
    for (std::size_t index = 0; index < hostedSlots.size(); ++index) {
        HostedSlot& slot = *hostedSlots[index];
        slot.frame = frames[index];
        if (slot.content) {
            const QPointF place = frames[index].topLeft();
            const QPointF rest = restingFrames[index].topLeft();
            slot.content->setGeometry(
                QRect(QPoint(onWholePixels(place.x(), rest.x()), onWholePixels(place.y(), rest.y())),
                      QSize(qCeil(slot.frame.width()), qCeil(slot.frame.height()))));
        }
    }
    if (expanded_.content && expanded_.content->isVisible()) {
        // Content never shows outside the chrome's outline.
        QWidget& content = *expanded_.content;
        const QRegion outline = QRegion(chromePath().toFillPolygon().toPolygon()).translated(-content.pos());
        const QRegion uncovered = content.mask().isEmpty() ? QRegion() : outline - content.mask();
        content.setMask(outline);
        repaintUncovered(content, uncovered);
    }
    if (accessoryHost_) {
        const QSize size = accessoryHost_->sizeHint();
        accessoryHost_->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, onWholePixels(chrome.bottom(), restingChrome.bottom())), size));
    }
    feedbackLayer_->setGeometry(rect());
}

void TarrowView::updateAccessory()
{
    if (!accessoryHost_) {
        return;
    }
    TarrowAttachedAccessoryHost::Inputs inputs;
    inputs.backdrop = tarrow_.backdrop();
    inputs.style = tarrow_.attachedAccessoryStyle();
    inputs.isChromeExpanded = model_.state() == TarrowState::expanded;
    inputs.collapsedChromeWidth = model_.minWidth();
    inputs.chromeGeometryAnimation = tarrow_.transitionConfiguration().effectiveClosingAnimation();
    inputs.chromeDismissalRetention = tarrow_.transitionConfiguration().intermediateHideDuration();
    inputs.reduceMotion = TarrowMotionPreference::shared().reduceMotion();
    accessoryHost_->setInputs(inputs);
}

bool TarrowView::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The accessory card changed its frame.
        placeContent();
    }
    return QWidget::event(event);
}

void TarrowView::applyCompactOpacity(double opacity)
{
    const auto apply = [opacity](HostedSlot& slot, QGraphicsOpacityEffect*& effect) {
        if (!slot.content) {
            return;
        }
        if (opacity >= 1) {
            slot.content->setGraphicsEffect(nullptr);
            effect = nullptr;
            return;
        }
        if (!effect) {
            effect = new QGraphicsOpacityEffect();
            slot.content->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    };
    apply(leading_, leadingOpacity_);
    apply(trailing_, trailingOpacity_);
}

void TarrowView::reportAccessoryOutline()
{
    if (!accessoryFrame_ || !accessoryHost_) {
        tarrow_.noteAttachedAccessoryOutline({}, {});
        return;
    }
    const QRectF frame = *accessoryFrame_;
    const QRectF card = accessoryHost_->cardRect().translated(frame.topLeft()).intersected(frame);
    QPainterPath bounds;
    bounds.addRect(frame);
    const QPainterPath outline = accessoryHost_->cardOutline().translated(frame.topLeft()).intersected(bounds);
    tarrow_.noteAttachedAccessoryOutline(outline,
                                         QRectF(card.left(), frame.top(), card.width(), card.top() - frame.top()));
}

QPainterPath TarrowView::chromePath() const
{
    const TarrowShape shape{tarrow_.layoutForm(), topCornerRadius_.presentedValue(),
                            bottomCornerRadius_.presentedValue()};
    return shape.path(chromeFrame_.presentedValue());
}

void TarrowView::paintEvent(QPaintEvent*)
{
    const QRectF chrome = chromeFrame_.presentedValue();
    if (chrome.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = chromePath();
    const auto appearance = tarrow_.chromeAppearance().value_or(TarrowBackdropPainter::appearanceOf(palette()));
    TarrowBackdropPainter::paint(painter, tarrow_.backdrop(), outline, chrome, appearance);

    const bool paintsAmbient = paintedAmbientColor_ && ambientOpacity_.presentedValue() > 0;
    const auto fading = [](const auto* slot) { return !slot->snapshot.isNull() && slot->presence->isAnimating(); };
    if (!paintsAmbient && !fading(&leading_) && !fading(&trailing_) && !fading(&expanded_)) {
        return; // a clip to the outline costs a mask of the whole view
    }
    painter.save();
    painter.setClipPath(outline);
    if (paintsAmbient) {
        painter.setOpacity(ambientOpacity_.presentedValue());
        const QRectF area = expandedContentFrame();
        painter.fillRect(area, TarrowAmbientColorBackground{*paintedAmbientColor_}.gradient(area));
        painter.setOpacity(1);
    }
    for (auto* slot : {&leading_, &trailing_, &expanded_}) {
        if (fading(slot)) {
            slot->transition.paint(painter, slot->snapshot,
                                   QRectF(slot->frame.topLeft(), slot->snapshot.deviceIndependentSize()),
                                   slot->presence->presentedValue(), &slot->buffers);
        }
    }
    painter.restore();
}

QRegion TarrowView::paintedArea() const
{
    QRegion area(chromePaintArea(chromeFrame_.presentedValue()));
    if (accessoryHost_) {
        area += accessoryHost_->geometry();
    }
    return area;
}

QRect TarrowView::chromeChangeArea(const QRectF& from, const QRectF& to) const
{
    // Where the chrome was and where it is now, overshoot included.
    const QRect whole = chromePaintArea(from).united(chromePaintArea(to));
    // A chrome that only moves its bottom edge (it follows content growing or shrinking) over a
    // backdrop of one colour looks the same down to its bottom corners: only the band from
    // there to the lower edge changes. Glass shades the whole height.
    const bool onlyBottomMoves = from.left() == to.left() && from.right() == to.right() && from.top() == to.top();
    if (!onlyBottomMoves || !TarrowBackdropPainter::uniformColor(tarrow_.backdrop(), TarrowAppearance::dark)) {
        return whole;
    }
    // Continuous corners bend over more than their radius.
    const double corners =
        2 * (std::max(topCornerRadius_.presentedValue(), 0.0) + std::max(bottomCornerRadius_.presentedValue(), 0.0));
    const double shorter = std::min(from.height(), to.height());
    const double bandTop = from.top() + shorter - corners - paintMargin;
    if (!(bandTop > from.top())) {
        return whole;
    }
    return QRectF(whole.left(), bandTop, whole.width(), whole.bottom() + 1 - bandTop)
        .toAlignedRect()
        .intersected(whole);
}

QRect TarrowView::chromePaintArea(const QRectF& frame)
{
    return frame.adjusted(-paintMargin, -paintMargin, paintMargin, paintMargin).toAlignedRect();
}

bool TarrowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hoverWindow_) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Enter:
            if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
                handleHover(mapFromGlobal(mouse->globalPosition()));
            } else {
                handleHover(mapFromGlobal(QCursor::pos()).toPointF());
            }
            break;
        case QEvent::Leave: handleHover(std::nullopt); break;
        default: break;
        }
        return false;
    }
    if (event->type() == QEvent::LayoutRequest) {
        // A hosted view changed what it needs: measure again.
        updateLayout(tarrow_.transitionConfiguration().effectiveConversionAnimation());
    }
    return false;
}

void TarrowView::handleHover(std::optional<QPointF> point)
{
    const bool overSurface =
        point && (chromePath().contains(*point) || (accessoryFrame_ && accessoryFrame_->contains(*point)));
    if (overSurface) {
        isHovering_ = true;
        model_.handleHoverActive(*point);
    } else if (isHovering_) {
        isHovering_ = false;
        model_.handleHoverEnded();
    }
}

void TarrowView::announce(const QString& text)
{
    announcement_->announce(text);
}

void TarrowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWindow* window = this->window()->windowHandle();
    if (window != hoverWindow_) {
        if (hoverWindow_) {
            hoverWindow_->removeEventFilter(this);
        }
        hoverWindow_ = window;
        if (window) {
            window->installEventFilter(this);
        }
    }
    // Measures again, now that the hosted views are polished; a motion under way goes on.
    updateLayout(tarrow_.transitionConfiguration().effectiveConversionAnimation());
}

void TarrowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    feedbackLayer_->setGeometry(rect());
}

void TarrowView::updateFeedbackFrames()
{
    feedbackLayer_->update(chromePaintArea(chromeFrame_.presentedValue()));
    if (!overlay_.event || !overlay_.isVisible(tarrow_.currentDate())) {
        feedbackFrames_.cancel();
        return;
    }
    feedbackFrames_ = tarrow_.frameClock().requestFrames([this](Clock::Instant) {
        overlay_.topCornerRadius = topCornerRadius_.presentedValue();
        overlay_.bottomCornerRadius = bottomCornerRadius_.presentedValue();
        const QRectF frame = chromeFrame_.presentedValue();
        feedbackLayer_->update(overlay_.paintedBand(frame, chromePaintArea(frame), devicePixelRatioF()));
        return overlay_.event && overlay_.isVisible(tarrow_.currentDate());
    });
}
