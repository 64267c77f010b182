/*
 * Paints and operates a row of equally wide segments of which one can be selected. Mouse and
 * keyboard input both end in `pick`, which selects, tells accessibility clients and then calls the
 * owner's callback, whereas `setSelectedIndex` changes the display alone. `segmentRect` is the one
 * source of geometry, shared by painting, hit testing and the accessible rectangles. The segments
 * are not widgets, so a small tree of accessible interfaces presents them as radio buttons inside
 * a group.
 */
#include "TarrowKit/App/Views/Settings/TarrowSegmentedPicker.h"

#include "TarrowKit/TarrowPainting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double trackRadius = 6;
constexpr double thumbInset = 2;

QColor pickerTint(QColor color, double opacity)
{
    // Scales the colour's own alpha instead of replacing it, so a half transparent colour at 0.6
    // ends up at 0.3.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

// One segment as a radio button of the picker's group.
class SegmentAccessible final : public QAccessibleInterface {
public:
    SegmentAccessible(TarrowSegmentedPicker* picker, int index) : picker_(picker), index_(index) {}

    bool isValid() const override { return picker_ != nullptr; }
    // A segment has no QObject behind it; it is reached through its parent and the id it is
    // registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return picker_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(picker_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // `value` returns an empty string for an index outside the list, where `operator[]` would
        // assert.
        return t == QAccessible::Name ? picker_->options().value(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // Segment edges may be fractional, so the rectangle is widened to whole pixels before it
        // is moved to screen coordinates.
        const QRect local = picker_->segmentRect(index_).toAlignedRect();
        return QRect(picker_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.checkable = true;
        // Read from the picker on each query, so the segment holds no copy that could go stale.
        state.checked = picker_->selectedIndex() == index_;
        return state;
    }

private:
    TarrowSegmentedPicker* picker_;
    int index_;
};

class PickerAccessible final : public QAccessibleWidget {
public:
    explicit PickerAccessible(QWidget* picker) : QAccessibleWidget(picker, QAccessible::Grouping) {}
    ~PickerAccessible() override
    {
        // Registered interfaces belong to Qt's accessibility cache, so they are removed by id
        // here. They hold a plain pointer to the picker and must not outlast it.
        for (const QAccessible::Id id : ids_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return static_cast<int>(picker()->options().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Segments are created on first request and filled in order, so that a position in `ids_`
        // equals the segment index. Asking for child 2 first creates 0, 1 and 2; later requests
        // return the same interfaces.
        while (static_cast<int>(ids_.size()) <= index) {
            auto* segment = new SegmentAccessible(picker(), static_cast<int>(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(segment));
        }
        return QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches the segments created so far; any other interface gives -1.
        for (std::size_t index = 0; index < ids_.size(); ++index) {
            if (QAccessible::accessibleInterface(ids_[index]) == child) {
                return static_cast<int>(index);
            }
        }
        return -1;
    }

private:
    TarrowSegmentedPicker* picker() const { return static_cast<TarrowSegmentedPicker*>(widget()); }

    // Mutable because `child` is const in Qt's interface but fills this list on demand.
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* pickerAccessibleFactory(const QString&, QObject* object)
{
    if (auto* picker = dynamic_cast<TarrowSegmentedPicker*>(object)) {
        return new PickerAccessible(picker);
    }
    // Qt offers other kinds of objects to this factory too; null tells it to carry on with its
    // other factories.
    return nullptr;
}

} // namespace

TarrowSegmentedPicker::TarrowSegmentedPicker(QStringList options, QWidget* parent)
    : TarrowEnvironmentView(parent), options_(std::move(options))
{
    // The static initialiser runs once per process, with the first picker, so further pickers do
    // not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&pickerAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void TarrowSegmentedPicker::setSelectedIndex(int index)
{
    // The index is stored without a range check; an index outside the options simply paints no
    // thumb.
    if (index != selected_) {
        selected_ = index;
        update();
    }
}

QRectF TarrowSegmentedPicker::segmentRect(int index) const
{
    // At least 1, so an empty option list does not divide by zero. As a double it also keeps
    // fractions: 100 pixels over 3 options are 33.33 each, without a leftover gap at the right.
    const double count = std::max<qsizetype>(1, options_.size());
    const double segmentWidth = width() / count;
    return {index * segmentWidth, 0, segmentWidth, static_cast<double>(this->height())};
}

QSize TarrowSegmentedPicker::sizeHint() const
{
    const TarrowEnvironmentValues values = environment();
    const QFontMetricsF metrics(values.typography.settingsRowDetail.font(values.fontDesign));
    double widest = 0;
    for (const QString& option : options_) {
        widest = std::max(widest, metrics.horizontalAdvance(option));
    }
    // The segments share one width, so the widest text sets it for all. With a widest text of 50.4
    // and 3 options this is 70.4 * 3 = 211.2, rounded up to 212.
    return {static_cast<int>(std::ceil((widest + 20) * options_.size())), static_cast<int>(controlHeight)};
}

QSize TarrowSegmentedPicker::minimumSizeHint() const
{
    // Segments may shrink to 40 pixels, less than their text may need; `paintEvent` then shortens
    // the text.
    return {static_cast<int>(40 * options_.size()), static_cast<int>(controlHeight)};
}

void TarrowSegmentedPicker::paintEvent(QPaintEvent*)
{
    const TarrowEnvironmentValues values = environment();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the centre of the 1 pixel outline on pixel centres, which keeps it
    // sharp and inside the widget.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(tarrowRoundedRect(track, trackRadius), values.theme.subtleFill);
    painter.strokePath(tarrowRoundedRect(track, trackRadius), QPen(pickerTint(values.theme.subtleStroke, 0.6), 1));
    if (selected_ >= 0 && selected_ < options_.size()) {
        const QRectF thumb = segmentRect(selected_).adjusted(thumbInset, thumbInset, -thumbInset, -thumbInset);
        // The thumb lies 2 pixels inside the track, so its radius shrinks by the same amount, from
        // 6 to 4, to keep the corners concentric.
        painter.fillPath(tarrowRoundedRect(thumb, trackRadius - thumbInset),
                         pickerTint(values.theme.primaryLabel, 0.16));
    }
    const QFont font = values.typography.settingsRowDetail.font(values.fontDesign);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (int index = 0; index < options_.size(); ++index) {
        const QRectF segment = segmentRect(index);
        painter.setPen(index == selected_ ? values.theme.primaryLabel : values.theme.secondaryLabel);
        // The text gets 8 pixels less than the segment: 2 for the thumb's inset on either side and
        // 4 more. A 100 pixel segment leaves 92 before the text is elided.
        painter.drawText(segment, Qt::AlignCenter | Qt::TextSingleLine,
                         metrics.elidedText(options_[index], Qt::ElideRight, segment.width() - 2 * thumbInset - 4));
    }
    if (hasFocus()) {
        // The brush is cleared so that `drawPath` strokes the ring without filling it over the
        // segments; the ring is drawn last so that it lies on top.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(values.theme.accent, 2));
        painter.drawPath(tarrowRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), trackRadius));
    }
}

void TarrowSegmentedPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TarrowEnvironmentView::mousePressEvent(event);
        return;
    }
    for (int index = 0; index < options_.size(); ++index) {
        // `contains` counts the edges as inside, so a click exactly on a shared border matches
        // both neighbours; the break lets the left one win. Clicking the selected segment picks it
        // again and calls the callback too.
        if (segmentRect(index).contains(event->position())) {
            pick(index);
            break;
        }
    }
    event->accept();
}

void TarrowSegmentedPicker::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // Other keys, and arrows with a modifier, go to the base class so that shortcuts and focus
    // handling still work.
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        TarrowEnvironmentView::keyPressEvent(event);
        return;
    }
    // A negative selection counts as 0, and the ends do not wrap: with 3 options, Right on index 2
    // stays at 2, and the check below then skips the pick.
    const int next = std::clamp(std::max(selected_, 0) + step, 0, static_cast<int>(options_.size()) - 1);
    if (next != selected_) {
        pick(next);
    }
    event->accept();
}

void TarrowSegmentedPicker::focusInEvent(QFocusEvent* event)
{
    // The focus ring depends on `hasFocus`, so gaining or losing focus needs a repaint.
    update();
    TarrowEnvironmentView::focusInEvent(event);
}

void TarrowSegmentedPicker::focusOutEvent(QFocusEvent* event)
{
    update();
    TarrowEnvironmentView::focusOutEvent(event);
}

void TarrowSegmentedPicker::pick(int index)
{
    // The selection is updated first, so accessibility clients and the callback both see the new
    // index when they query the picker.
    setSelectedIndex(index);
    // In this event the state marks what changed, not the full state: `checked` tells clients to
    // read the checked state again.
    QAccessibleStateChangeEvent changed(this, [] {
        QAccessible::State state;
        state.checked = true;
        return state;
    }());
    QAccessible::updateAccessibility(&changed);
    // The callback is optional; without an owner's callback the pick still changes the display.
    if (onPick_) {
        onPick_(index);
    }
}
