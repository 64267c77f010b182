/*
 * Draws a compact trigger for the current choice and runs the life of the pop-up that changes it.
 * A click goes through toggle() to present() or close(); the pop-up reports back through two
 * callbacks, one leading to choose(), the other to close(). Whether popover_ is null is the one
 * record of being open, so every way of closing has to end in close(). The event filter on the
 * pop-up catches closings that Qt starts and size changes that call for a new position.
 */
#include "Views/Components/OrvaneSelectionPicker.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolImage.h"
#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSelectionPopover.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// Used both when measuring in contentWidth() and when painting; the two must agree or titles get
// elided too early.
constexpr int triggerIconSize = 15;

QColor secondaryLabel(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.5);
}

} // namespace

OrvaneSelectionPicker::OrvaneSelectionPicker(std::string placeholder, std::string searchPrompt,
                                             std::string accessibilityLabel, OrvaneSelectionPickerChrome chrome,
                                             QWidget* parent)
    : TarrowEnvironmentButton(parent), placeholder_(std::move(placeholder)), searchPrompt_(std::move(searchPrompt)),
      chrome_(chrome)
{
    OrvaneSymbolPaths::registerAll();
    setAccessibleName(QString::fromStdString(accessibilityLabel));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Standard treats its size hint as the most it takes and may shrink below it; embedded
    // stretches over the width its box offers.
    setSizePolicy(chrome_ == OrvaneSelectionPickerChrome::standard ? QSizePolicy::Maximum : QSizePolicy::Expanding,
                  QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &OrvaneSelectionPicker::toggle);
    updateAccessibleValue();
}

OrvaneSelectionPicker::~OrvaneSelectionPicker()
{
    // Deleted here and not left to the child cleanup in QWidget's destructor, because the pop-up's
    // callbacks and event filter reach into this object's members, which are gone by then. When
    // nothing is open the pointer is null, which delete accepts.
    delete popover_.data();
}

// Does not call onSelectionWritten_; that is left to choose(), so setting the value from code is
// not reported as a pick. A value that no section carries is kept, and the placeholder shows until
// sections with it arrive.
void OrvaneSelectionPicker::setSelection(std::string selection)
{
    selection_ = std::move(selection);
    updateAccessibleValue();
    updateGeometry();
    update();
}

// The pop-up takes its own copy of the sections when it is built, so one that is already open
// keeps the old list until it is opened again.
void OrvaneSelectionPicker::setSections(std::vector<Section> sections)
{
    sections_ = std::move(sections);
    updateAccessibleValue();
    updateGeometry();
    update();
}

void OrvaneSelectionPicker::setOnSelectionWritten(std::function<void(const std::string&)> onSelectionWritten)
{
    onSelectionWritten_ = std::move(onSelectionWritten);
}

std::optional<OrvaneSelectionItem<std::string>> OrvaneSelectionPicker::selectedItem() const
{
    for (const auto& section : sections_) {
        for (const auto& item : section.items) {
            if (item.value == selection_) {
                return item;
            }
        }
    }
    return std::nullopt;
}

bool OrvaneSelectionPicker::isPresented() const
{
    // The pointer is a QPointer: it also turns null if the pop-up is destroyed by something other
    // than close().
    return popover_ != nullptr;
}

OrvaneSelectionPopover* OrvaneSelectionPicker::popover() const
{
    return popover_;
}

QPoint OrvaneSelectionPicker::popoverPosition(const QRect& trigger, const QSize& popoverSize, const QRect& available)
{
    // QRect's right() and bottom() are the last pixel inside, hence the + 1 terms here. A trigger
    // at x 100, 200 wide, has its centre at 199; a pop-up 300 wide then starts at 200 - 150 = 50.
    int x = trigger.center().x() + 1 - popoverSize.width() / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A pop-up wider than the screen therefore starts at the left edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - popoverSize.width()));
    // On a screen 800 high, a trigger at y 700, 24 high, gives 723 + 1 + 6 = 730 below. A pop-up
    // 300 high would end at 1030, so it goes above, at 700 - 6 - 300 = 394.
    const int below = trigger.bottom() + 1 + popoverGap;
    if (below + popoverSize.height() <= available.bottom() + 1) {
        return {x, below};
    }
    const int above = trigger.top() - popoverGap - popoverSize.height();
    if (above >= available.top()) {
        return {x, above};
    }
    // Room on neither side: the side with more of it, kept on the screen.
    const bool moreBelow = available.bottom() - trigger.bottom() >= trigger.top() - available.top();
    return {x, moreBelow ? std::max(available.top(), available.bottom() + 1 - popoverSize.height()) : available.top()};
}

QString OrvaneSelectionPicker::shownTitle() const
{
    const auto item = selectedItem();
    return QString::fromStdString(item ? item->title : placeholder_);
}

// Mirrors the layout in paintEvent(), so change both together. A title 100 wide needs 100 + 2 + 8
// + 24 = 134, with an icon 157, and embedded 173.
int OrvaneSelectionPicker::contentWidth() const
{
    const auto item = selectedItem();
    // Two pixels over the text's advance, so rounding never elides a title that fits.
    int width = fontMetrics().horizontalAdvance(shownTitle()) + 2 + spacing + chevronSize;
    if (item && item->icon) {
        width += triggerIconSize + spacing;
    }
    if (chrome_ == OrvaneSelectionPickerChrome::embedded) {
        width += 2 * spacing; // the spacer of at least 8, and its spacing
    }
    return width;
}

QSize OrvaneSelectionPicker::sizeHint() const
{
    const int height = std::max(chevronSize, fontMetrics().height());
    const int width = contentWidth();
    // Embedded is not capped at the standard maximum.
    return {chrome_ == OrvaneSelectionPickerChrome::standard ? std::min(width, standardMaximumWidth) : width, height};
}

QSize OrvaneSelectionPicker::minimumSizeHint() const
{
    // Leaves room for the chevron, its gap and about three ellipses of text, so a squeezed picker
    // still shows something of its title.
    return {chevronSize + spacing + fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3,
            std::max(chevronSize, fontMetrics().height())};
}

void OrvaneSelectionPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto item = selectedItem();
    const bool hasIcon = item && item->icon;
    QRect row = rect();
    if (chrome_ == OrvaneSelectionPickerChrome::standard) {
        // A widget wider than its content draws the row at its right end: 300 wide with content of
        // 157, the row starts at 143.
        const int width = std::min({contentWidth(), standardMaximumWidth, row.width()});
        row.setLeft(row.right() + 1 - width); // trailing alignment
    }
    // QRect::center() rounds down, so a row 24 high has its centre at 11; the + 1 puts the circle
    // on the true middle, 12.
    const QRectF chevron(row.right() + 1 - chevronSize, row.center().y() + 1 - chevronSize / 2.0, chevronSize,
                         chevronSize);
    painter.setPen(Qt::NoPen);
    QColor circle = palette().color(QPalette::WindowText);
    circle.setAlphaF(0.11);
    // The fill depends on the pop-up being open, which is why present() and close() end with
    // update().
    painter.setBrush(isHovering() || isPresented() ? circle : OrvaneSystemColors::controlFill().resolved(palette()));
    painter.drawEllipse(chevron);
    // Insets of 7.5 leave a glyph 9 by 9 in the circle of 24.
    TarrowSymbolImage::paint(painter, "chevron.up.chevron.down", chevron.adjusted(7.5, 7.5, -7.5, -7.5),
                             secondaryLabel(palette()), TarrowSymbolImage::weightFor(QFont::DemiBold));

    double left = row.left();
    if (hasIcon) {
        OrvaneSelectionIconView::paint(
            painter, *item->icon,
            QRectF(left, row.center().y() + 1 - triggerIconSize / 2.0, triggerIconSize, triggerIconSize),
            secondaryLabel(palette()));
        left += triggerIconSize + spacing;
    }
    double right = chevron.left() - spacing;
    if (chrome_ == OrvaneSelectionPickerChrome::embedded) {
        right -= 2 * spacing;
    }
    // On a very narrow widget the right edge can pass the left one; the width then stops at zero.
    const QRectF text(left, row.top(), std::max(0.0, right - left), row.height());
    painter.setPen(item ? palette().color(QPalette::WindowText) : secondaryLabel(palette()));
    painter.setFont(font());
    // A long title loses its middle and keeps both ends; a long placeholder loses its end.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(shownTitle(), item ? Qt::ElideMiddle : Qt::ElideRight,
                                              static_cast<int>(text.width())));
    // Embedded, the picker is the whole of the box around it, which shows the focus.
    if (hasKeyboardFocus() && chrome_ == OrvaneSelectionPickerChrome::standard) {
        // The pen is 2 wide and centred on its path, so an inset of 1 keeps the ring inside the
        // circle.
        QPen focus(palette().color(QPalette::Highlight), 2);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(chevron.adjusted(1, 1, -1, -1));
    }
}

void OrvaneSelectionPicker::toggle()
{
    if (isPresented()) {
        close();
    } else {
        present();
    }
}

// The picker is the parent and so owns the pop-up, and the callbacks capture this. popover_ has to
// be set before placePopover(), which works on it, and the placing comes before show() so the
// pop-up appears at its final position.
void OrvaneSelectionPicker::present()
{
    auto* popover = new OrvaneSelectionPopover(
        sections_, selection_, searchPrompt_, [this](const std::string& value) { choose(value); }, [this] { close(); },
        this);
    popover->setWindowFlags(Qt::Popup);
    popover->setFrameClock(frameClock_);
    // A pop-up is a window of its own: the window's theme reaches it when it is polished.
    popover->setAutoFillBackground(true);
    popover->installEventFilter(this);
    popover_ = popover;
    popover->adjustSize();
    placePopover();
    popover->show();
    update();
}

// May run inside one of the pop-up's own callbacks, so the pop-up is deleted later and not on the
// spot. popover_ is cleared and the filter removed before hide(), otherwise the Hide event would
// come back into eventFilter(). Calling it when nothing is open does nothing.
void OrvaneSelectionPicker::close()
{
    OrvaneSelectionPopover* popover = popover_;
    if (!popover) {
        return;
    }
    popover_ = nullptr;
    popover->removeEventFilter(this);
    popover->hide();
    popover->deleteLater();
    update();
}

// The selection is stored before the callback runs, so a listener that asks selection() already
// gets the new value.
void OrvaneSelectionPicker::choose(const std::string& value)
{
    setSelection(value);
    if (onSelectionWritten_) {
        onSelectionWritten_(value);
    }
    close();
}

void OrvaneSelectionPicker::placePopover()
{
    if (!popover_) {
        return;
    }
    const QRect trigger(mapToGlobal(QPoint(0, 0)), size());
    QScreen* screen = this->screen();
    const QRect available =
        screen ? screen->availableGeometry() : QRect(trigger.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
    // Where neither side has room for the whole list, the pop-up shrinks to the larger side so
    // it never covers the trigger (a click there must close it).
    const int roomBelow = available.bottom() - trigger.bottom() - popoverGap;
    const int roomAbove = trigger.top() - popoverGap - available.top();
    // Comes before the position is computed, because it can shrink the pop-up. That resize leads
    // back here through the event filter, and the round ends there because setHeightLimit()
    // ignores an unchanged limit. For the trigger at y 700 above, the rooms are 70 below and 694
    // above, so the limit is 694.
    popover_->setHeightLimit(std::max(roomBelow, roomAbove));
    popover_->move(popoverPosition(trigger, popover_->size(), available));
}

bool OrvaneSelectionPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == popover_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // A press outside closes the pop-up; one on the trigger must not open it again.
            const auto* press = static_cast<QMouseEvent*>(event);
            const QPoint global = press->globalPosition().toPoint();
            if (!popover_->rect().contains(popover_->mapFromGlobal(global)) && rect().contains(mapFromGlobal(global))) {
                // Qt can replay the press that closed a pop-up to the widget under it. On the
                // trigger that would be a new click, and toggle() would open the list again.
                popover_->setAttribute(Qt::WA_NoMouseReplay);
            }
            break;
        }
        case QEvent::Hide:
            // Closed by the window system or Qt (a click elsewhere): no change.
            if (!static_cast<QWidget*>(watched)->isVisible()) {
                // Waits for the next turn of the event loop so the pop-up is not taken down in the
                // middle of its own hide. By then it may be closed already or visible again, so
                // both are checked once more. Passing this as context drops the call if the picker
                // is gone.
                QTimer::singleShot(0, this, [this] {
                    if (popover_ && !popover_->isVisible()) {
                        close();
                    }
                });
            }
            break;
        // Searching changes the pop-up's height, and a pop-up above the trigger has to move to
        // keep its lower edge at the gap.
        case QEvent::Resize: placePopover(); break;
        default: break;
        }
    }
    return TarrowEnvironmentButton::eventFilter(watched, event);
}

// The title can change with the selection or with the sections, so both setters call this.
// accessibleValue() computes the title on request; assistive tools still need the notification to
// ask again.
void OrvaneSelectionPicker::updateAccessibleValue()
{
    setAccessibleDescription(shownTitle());
    notifyAccessibleValueChanged();
}
