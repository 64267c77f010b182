/*
 * Draws the provider cards into one off-screen image and lets the mouse step through them. What is
 * on screen follows from selection_ plus two offsets, shift_ for the spring and dragOffset_ for
 * the pointer; presentedCards adds them, and painting, hit testing and the child widgets' geometry
 * read its result. A click or a finished drag goes through select, which updates the stage with
 * setSelection and then reports the choice. shift_ calls cardsMoved by itself when it changes, but
 * selection_ and dragOffset_ are plain fields, so code that changes them has to see that
 * cardsMoved runs afterwards.
 */
#include "Views/Onboarding/Carousel/AIProviderCarouselStage.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "Views/Onboarding/Carousel/AIProviderCarouselItem.h"
#include "Views/Onboarding/Style/OnboardingMotion.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using namespace AIProviderCarouselLayout;

const TarrowAnimation carouselSpring = TarrowAnimation::spring(0.31, 0.87, 0);

// Asked afresh at each use, so a changed preference takes effect with the next motion.
bool reducesMotion()
{
    return TarrowMotionPreference::shared().reduceMotion();
}

// The stage's mask: clear at both edges, opaque over the middle half.
QLinearGradient edgeFog(double width)
{
    // Only the alpha matters, because paintEvent applies this with DestinationIn. At a width of
    // 400 it reaches 0.28 at 32, is full from 100 to 300 and is back to 0.28 at 368.
    QLinearGradient fog(0, 0, width, 0);
    const QColor white(255, 255, 255);
    QColor faint = white;
    faint.setAlphaF(0.28F);
    fog.setColorAt(0, Qt::transparent);
    fog.setColorAt(0.08, faint);
    fog.setColorAt(0.25, white);
    fog.setColorAt(0.75, white);
    fog.setColorAt(0.92, faint);
    fog.setColorAt(1, Qt::transparent);
    return fog;
}

// `picture` softened by `radius` points: the mean of four copies moved that far each way.
QPixmap blurred(const QPixmap& picture, double radius)
{
    // The result has the size of the source, so a copy moved past the border is cut off there.
    QImage softened(picture.size(), QImage::Format_ARGB32_Premultiplied);
    softened.setDevicePixelRatio(picture.devicePixelRatio());
    softened.fill(Qt::transparent);
    QPainter painter(&softened);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Plus adds the four quarter-strength copies, so where all are opaque the alpha comes back to
    // 4 × 0.25 = 1. Ordinary source-over would stop at about 0.68.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.setOpacity(0.25);
    // The painter works in points because the image carries a pixel ratio, while the source
    // rectangle below is in pixels.
    const QSizeF size = QSizeF(picture.size()) / picture.devicePixelRatio();
    for (const QPointF offset : {QPointF(radius, 0), QPointF(-radius, 0), QPointF(0, radius), QPointF(0, -radius)}) {
        painter.drawPixmap(QRectF(offset, size), picture, QRectF(picture.rect()));
    }
    painter.end();
    return QPixmap::fromImage(std::move(softened));
}

} // namespace

AIProviderCarouselStage::AIProviderCarouselStage(TarrowFrameClock& frameClock, AIConnectionOption selection,
                                                 QWidget* parent)
    : QWidget(parent), frameClock_(frameClock), selection_(selection), shift_(frameClock, 0.0)
{
    setAccessibleName(QStringLiteral("AI provider"));
    // Without tracking, Qt sends moves only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(stageHeight));
    shift_.setOnChange([this](const double&) { cardsMoved(); });
    for (int index = 0; index < ringSize; ++index) {
        const AIConnectionOption option = optionAt(index);
        auto& state = states_[static_cast<std::size_t>(index)];
        state.hovered = std::make_unique<TarrowAnimatedValue<double>>(frameClock, 0.0);
        // The selected card starts at its final value, so nothing fades in when the stage first
        // appears.
        state.selected = std::make_unique<TarrowAnimatedValue<double>>(frameClock, option == selection_ ? 1.0 : 0.0);
        state.hovered->setOnChange([this](const double&) { update(); });
        state.selected->setOnChange([this](const double&) { update(); });
        // The stage owns the card as its Qt parent; items_ only points to it.
        auto* card = new AIProviderCarouselItem(option, this);
        card->setSelected(option == selection_);
        items_[static_cast<std::size_t>(index)] = card;
    }
    // Has to follow the loop, since cardsMoved uses the pointers in items_, which are null until
    // then.
    cardsMoved();
}

AIProviderCarouselStage::~AIProviderCarouselStage() = default;

QSize AIProviderCarouselStage::sizeHint() const
{
    return QSize(390, static_cast<int>(stageHeight));
}

QSize AIProviderCarouselStage::minimumSizeHint() const
{
    return QSize(static_cast<int>(cardWidth), static_cast<int>(stageHeight));
}

// An empty result makes the value jump to its target instead of animating.
std::optional<TarrowAnimation> AIProviderCarouselStage::feedbackAnimation() const
{
    return reducesMotion() ? std::nullopt : std::optional(OnboardingMotion::feedback);
}

void AIProviderCarouselStage::setSelection(AIConnectionOption selection, bool animated)
{
    // This return leaves dragOffset_ alone, so a drag that ends without a step has to clear it
    // itself.
    if (selection == selection_) {
        return;
    }
    const int from = indexOf(selection_);
    const int to = indexOf(selection);
    // Every card keeps where it is drawn now and springs from there to its new place.
    const double startShift = shift_.presentedValue() + dragOffset_ + slotDistance(from, to) * slotWidth;
    // The drag is already part of startShift and would count twice if kept. Both fields are
    // updated before shift_ is set, because its callback lays the cards out from them. With the
    // spring at rest, a drag of -30 and a slotDistance of 1, the cards start at slotWidth - 30.
    dragOffset_ = 0;
    selection_ = selection;
    const std::optional<TarrowAnimation> motion =
        animated && !reducesMotion() ? std::optional(carouselSpring) : std::nullopt;
    if (motion) {
        // Jump first, then spring. Without the jump the old shift would be measured from the new
        // selection, and the cards would leap before moving.
        shift_.set(startShift, std::nullopt);
        shift_.set(0, motion);
    } else {
        shift_.set(0, std::nullopt);
    }
    for (int index = 0; index < ringSize; ++index) {
        const bool isSelected = optionAt(index) == selection_;
        states_[static_cast<std::size_t>(index)].selected->set(isSelected ? 1.0 : 0.0,
                                                               animated ? feedbackAnimation() : std::nullopt);
        items_[static_cast<std::size_t>(index)]->setSelected(isSelected);
    }
    // Needed even though shift_ has a callback: without motion shift_ may already be 0, and the
    // new selection_ alone moves the cards.
    cardsMoved();
}

// Only choices made with the mouse come through here. setSelection does not report, so a handler
// may call it without being called back again.
void AIProviderCarouselStage::select(AIConnectionOption option)
{
    if (option == selection_) {
        return;
    }
    setSelection(option, true);
    if (onSelect_) {
        onSelect_(option);
    }
}

std::array<AIProviderCarouselStage::Look, ringSize> AIProviderCarouselStage::presentedCards() const
{
    return cards(selection_, shift_.presentedValue() + dragOffset_);
}

QRectF AIProviderCarouselStage::cardFrame(const Look& look) const
{
    const QPointF centre(width() / 2.0 + look.displacement, stageHeight / 2);
    const QSizeF size(cardWidth * look.scale, stageHeight * look.scale);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

std::optional<AIConnectionOption> AIProviderCarouselStage::cardAt(QPointF point) const
{
    auto looks = presentedCards();
    // Highest first, so the search can stop at the first hit; paintEvent sorts the other way. The
    // test uses the bare card frame, so the margin around a snapshot does not react to the
    // pointer.
    std::ranges::stable_sort(looks, std::ranges::greater{}, &Look::stackingOrder);
    for (const Look& look : looks) {
        if (look.opacity > 0 && cardFrame(look).contains(point)) {
            return look.option;
        }
    }
    return std::nullopt;
}

AIProviderCarouselItem* AIProviderCarouselStage::item(AIConnectionOption option) const
{
    return items_[static_cast<std::size_t>(indexOf(option))];
}

// Keeps the child widgets over the painted cards and hides those that have faded out. The
// rectangle is rounded outwards to whole points, while painting uses the exact frame.
void AIProviderCarouselStage::cardsMoved()
{
    for (const Look& look : presentedCards()) {
        AIProviderCarouselItem* card = item(look.option);
        card->setGeometry(cardFrame(look).toAlignedRect());
        card->setVisible(look.opacity > 0);
    }
    update();
}

void AIProviderCarouselStage::setHovered(std::optional<AIConnectionOption> option)
{
    // Mouse moves arrive in quick succession; this keeps them from restarting the fades while the
    // pointer stays on one card.
    if (option == hovered_) {
        return;
    }
    hovered_ = option;
    for (int index = 0; index < ringSize; ++index) {
        // An empty hovered_ equals no option, so leaving the cards sends each value back to 0.
        const bool isHovered = hovered_ == optionAt(index);
        states_[static_cast<std::size_t>(index)].hovered->set(isHovered ? 1.0 : 0.0, feedbackAnimation());
    }
    setCursor(hovered_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Runs before either cache is read, since the pictures are rendered for one pixel ratio.
// snapshotRatio_ starts at 0, so the first call always records the real ratio.
void AIProviderCarouselStage::matchPixelRatio()
{
    const double ratio = devicePixelRatioF();
    if (ratio != snapshotRatio_) {
        snapshots_.clear();
        blurredSnapshots_.clear();
        snapshotRatio_ = ratio;
    }
}

const QPixmap& AIProviderCarouselStage::cachedSnapshot(AIConnectionOption option, bool selected, bool hovered)
{
    matchPixelRatio();
    // Hover makes no separate entry for a selected card: (2, true, true) and (2, true, false) both
    // become (2, true, false).
    const auto key = std::make_tuple(indexOf(option), selected, hovered && !selected);
    auto found = snapshots_.find(key);
    if (found == snapshots_.end()) {
        found =
            snapshots_.emplace(key, AIProviderCarouselItem::snapshot(option, selected, hovered, snapshotRatio_)).first;
    }
    // The reference stays valid while other entries are added, as std::map does not move its
    // elements; clearing the map ends it. cardPicture relies on this when it holds `plain` across
    // further lookups.
    return found->second;
}

QPixmap AIProviderCarouselStage::cardPicture(AIConnectionOption option)
{
    const auto& state = states_[static_cast<std::size_t>(indexOf(option))];
    // An animated value may run past its target, and the opacities below need weights from 0 to 1.
    const double selected = std::clamp(state.selected->presentedValue(), 0.0, 1.0);
    const double hovered = std::clamp(state.hovered->presentedValue(), 0.0, 1.0);
    if (selected >= 1) {
        return cachedSnapshot(option, true, false);
    }
    if (selected <= 0 && (hovered <= 0 || hovered >= 1)) {
        return cachedSnapshot(option, false, hovered >= 1);
    }
    // Between two looks: the pictures cross-fade.
    const QPixmap& plain = cachedSnapshot(option, false, false);
    QImage mixed(plain.size(), QImage::Format_ARGB32_Premultiplied);
    mixed.setDevicePixelRatio(plain.devicePixelRatio());
    mixed.fill(Qt::transparent);
    QPainter painter(&mixed);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    const QPointF origin(0, 0);
    // The three weights add up to 1, so with Plus the card stays as opaque as its pictures. With
    // selected 0.25 and hovered 0.4 they are 0.45, 0.30 and 0.25.
    painter.setOpacity((1 - selected) * (1 - hovered));
    painter.drawPixmap(origin, plain);
    painter.setOpacity((1 - selected) * hovered);
    painter.drawPixmap(origin, cachedSnapshot(option, false, true));
    painter.setOpacity(selected);
    painter.drawPixmap(origin, cachedSnapshot(option, true, false));
    painter.end();
    return QPixmap::fromImage(std::move(mixed));
}

QPixmap AIProviderCarouselStage::blurredCardPicture(AIConnectionOption option, double blurRadius)
{
    // The blur moves in steps of 0.05 points, too fine to see, so a drag reuses its pictures.
    const int level = static_cast<int>(std::lround(blurRadius / 0.05));
    // A radius under 0.025 rounds to level 0 and needs no blur. A radius of 0.12 becomes level 2
    // and is drawn as 0.10.
    if (level == 0) {
        return cardPicture(option);
    }
    const auto& state = states_[static_cast<std::size_t>(indexOf(option))];
    const double selected = state.selected->presentedValue();
    const double hovered = state.hovered->presentedValue();
    const bool settledLook = (selected <= 0 || selected >= 1) && (hovered <= 0 || hovered >= 1);
    // A look in mid-fade is rarely met twice, so it is blurred afresh and not stored; otherwise
    // each frame of a fade could add an entry.
    if (!settledLook) {
        return blurred(cardPicture(option), level * 0.05);
    }
    matchPixelRatio();
    // Hover is dropped for a selected card, as in cachedSnapshot. Entries pile up by level until
    // the pixel ratio changes.
    const auto key = std::make_tuple(indexOf(option), selected >= 1, hovered >= 1 && selected < 1, level);
    auto found = blurredSnapshots_.find(key);
    if (found == blurredSnapshots_.end()) {
        found = blurredSnapshots_.emplace(key, blurred(cardPicture(option), level * 0.05)).first;
    }
    return found->second;
}

void AIProviderCarouselStage::paintEvent(QPaintEvent*)
{
    ++paintCount_;
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The buffer is kept between frames and replaced only when its pixel size changes: 390 × 112
    // points at a ratio of 1.5 need 585 × 168 pixels.
    if (buffer_.size() != pixels) {
        buffer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    buffer_.setDevicePixelRatio(ratio);
    buffer_.fill(Qt::transparent);

    // The cards get an image of their own because the edge mask multiplies whatever alpha it
    // meets; painted straight on the widget it would also cut into what lies behind the cards.
    QPainter cards(&buffer_);
    cards.setRenderHint(QPainter::SmoothPixmapTransform);
    auto looks = presentedCards();
    std::ranges::stable_sort(looks, std::ranges::less{}, &Look::stackingOrder);
    for (const Look& look : looks) {
        if (look.opacity <= 0) {
            continue;
        }
        const QPixmap picture = blurredCardPicture(look.option, look.blurRadius);
        const double margin = AIProviderCarouselItem::snapshotMargin;
        const QRectF card = cardFrame(look);
        // The snapshot includes a margin around the card, so the target grows by the same margin
        // at the card's scale: 10 points become 5 at scale 0.5.
        const QRectF drawn =
            card.adjusted(-margin * look.scale, -margin * look.scale, margin * look.scale, margin * look.scale);
        cards.setOpacity(look.opacity);
        cards.drawPixmap(drawn, picture, QRectF(picture.rect()));
    }
    // The last card's opacity would otherwise carry over and weaken the mask.
    cards.setOpacity(1);
    cards.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    cards.fillRect(QRectF(rect()), edgeFog(width()));
    cards.end();

    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), buffer_);
}

void AIProviderCarouselStage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press changes nothing yet; the release decides between a click and a drag.
    drag_.begin(event->position(), event->timestamp());
    event->accept();
}

void AIProviderCarouselStage::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_.isPressed()) {
        // Hover follows the pointer only while no drag is tracked, so it stays as it was during
        // one.
        setHovered(cardAt(event->position()));
        return;
    }
    if (drag_.move(event->position(), event->timestamp())) {
        // dragOffset_ adds to shift_, so a drag can begin while the spring is still running.
        dragOffset_ = drag_.translation();
        cardsMoved();
    }
    event->accept();
}

void AIProviderCarouselStage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !drag_.isPressed()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Takes in the release position, which may differ from the last move. The results are read
    // before end() closes the drag.
    drag_.move(event->position(), event->timestamp());
    const bool dragged = drag_.isDragging();
    const double translation = drag_.translation();
    const double predicted = drag_.predictedTranslation(event->timestamp());
    drag_.end();
    event->accept();
    if (dragged) {
        // Stored without moving the cards: on a step, setSelection turns it into the spring's
        // starting point.
        dragOffset_ = translation;
    } else {
        // Tests the cards as they are drawn now, even in the middle of a spring.
        if (const auto card = cardAt(event->position())) {
            select(*card);
        }
        return;
    }
    if (const auto next = selectionAfterDrag(selection_, translation, predicted)) {
        select(*next);
        return;
    }
    // No step: the cards are back at rest at once.
    dragOffset_ = 0;
    cardsMoved();
}

void AIProviderCarouselStage::leaveEvent(QEvent* event)
{
    if (!drag_.isPressed()) {
        setHovered(std::nullopt);
    }
    QWidget::leaveEvent(event);
}

void AIProviderCarouselStage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Card centres are measured from the middle of the widget, so a new width moves them.
    cardsMoved();
}
