/*
 * Paints a combo box and the entries of its list from the combo box's own palette, and gives
 * screen readers an interface of its own. The constructor installs the accessibility factory and
 * the delegate that draws the list, which looks back at the combo box to find the current entry.
 * Hover and focus events only record state and ask for a repaint; paintEvent() reads that state
 * and places everything by fieldRect() and arrowRect(). showPopup() hands the palette to the list
 * before it appears.
 */
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"

#include "TarrowKit/App/Theme/TarrowThemeMetrics.h"
#include "TarrowKit/App/Views/Shared/TarrowAccessibleValueText.h"
#include "TarrowKit/TarrowPainting.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr double horizontalPadding = 8;
constexpr double arrowWidth = 8;
constexpr double arrowHeight = 4.5;
// These widths are used by the delegate's painting, by its size hint and by the combo box's
// sizeHint(), so all three follow a change made here.
constexpr int entryCheckWidth = 22;
constexpr int entryTrailingPadding = 14;
constexpr int separatorHeight = 9;
// What the list's window adds around its entries.
constexpr int listFrame = 8;

// QComboBox::insertSeparator() marks its row with this text under this role, which is how a
// separator is told from an entry.
bool isSeparator(const QModelIndex& index)
{
    return index.data(Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// The entries of the list, painted from the palette the list has (the combo box's): Fusion's
// menu-like entries would take the application's menu palette instead.
class TarrowComboBoxEntryDelegate final : public QStyledItemDelegate {
public:
    // The combo box is also the delegate's parent and owns it, so the pointer kept here stays good
    // while the list is in use.
    explicit TarrowComboBoxEntryDelegate(TarrowComboBox* comboBox) : QStyledItemDelegate(comboBox), comboBox_(comboBox)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (isSeparator(index)) {
            // A row 9 high starting at 0 has the integer centre 4, so y is 4.5 and the 1-point
            // line covers one row of pixels instead of blurring over two.
            const double y = option.rect.center().y() + 0.5;
            painter->setPen(QPen(mixedColor(palette.color(QPalette::Base), palette.color(QPalette::Text), 0.2), 1));
            painter->drawLine(QPointF(option.rect.left() + 6, y), QPointF(option.rect.right() - 6, y));
            // This early return needs its own restore() to balance the save() above; otherwise the
            // pen would leak into the next entries.
            painter->restore();
            return;
        }
        const bool enabled = (index.flags() & Qt::ItemIsEnabled) != 0;
        // The entry under the pointer is highlighted like the selected one. A disabled entry is
        // not, whatever its state says.
        const bool selected = enabled && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) != 0;
        QColor text = palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        if (selected) {
            const QRectF wash = QRectF(option.rect).adjusted(4, 1, -4, -1);
            painter->setPen(Qt::NoPen);
            painter->setBrush(palette.color(QPalette::Active, QPalette::Highlight));
            painter->drawRoundedRect(wash, 4, 4);
            text = palette.color(QPalette::Active, QPalette::HighlightedText);
        }
        // Compared with the combo box's current index, not the list's selection, so the mark stays
        // put while the highlight moves through the open list. It is drawn after the text colour
        // is settled and so follows the highlight's.
        if (index.row() == comboBox_->currentIndex()) {
            // A check mark before the current entry.
            const QPointF centre(option.rect.left() + entryCheckWidth / 2.0 + 2, QRectF(option.rect).center().y());
            QPainterPath check;
            check.moveTo(centre + QPointF(-3.5, 0.2));
            check.lineTo(centre + QPointF(-1, 2.8));
            check.lineTo(centre + QPointF(3.8, -2.8));
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(text, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPath(check);
        }
        const QRect textRect = option.rect.adjusted(entryCheckWidth + 4, 0, -entryTrailingPadding, 0);
        painter->setFont(option.font);
        painter->setPen(text);
        painter->drawText(
            textRect, Qt::AlignVCenter | Qt::AlignLeft,
            option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textRect.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (isSeparator(index)) {
            // A width of 0 keeps separators from having a say in how wide the list becomes.
            return {0, separatorHeight};
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        // Must match the margins paint() takes off, or entries would be elided in a list made to
        // fit them: a text 60 wide asks for 22 + 4 + 60 + 14 = 100.
        return {entryCheckWidth + 4 + option.fontMetrics.horizontalAdvance(text) + entryTrailingPadding,
                std::max(option.fontMetrics.height() + 8, 22)};
    }

private:
    TarrowComboBox* comboBox_;
};

// A combo box as screen readers should hear it: named by its label, with the current entry as
// its value. (Qt's own names a combo box on Linux by its current entry.) The desktop's
// accessibility bus carries no value text for a combo box and, from Qt 6.4, no selection of its
// list: screen readers read the current entry as the combo box's text.
class TarrowComboBoxAccessible final : public QAccessibleWidget {
public:
    // The text is given as a function, so it can be fetched anew after the current entry changes.
    // The lambda needs this-> because the constructor's parameter hides the member function of the
    // same name.
    explicit TarrowComboBoxAccessible(TarrowComboBox* comboBox)
        : QAccessibleWidget(comboBox, QAccessible::ComboBox),
          currentEntry_([this] { return this->comboBox()->currentText(); })
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface) {
            // The caller casts the void pointer straight back to QAccessibleTextInterface, so it
            // must be converted to that type first. It points at a member and is good only as long
            // as this interface lives.
            return static_cast<QAccessibleTextInterface*>(&currentEntry_);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            const QString name = comboBox()->accessibleName();
            // Without an accessible name the current entry serves as the name, so the control is
            // not announced nameless.
            return name.isEmpty() ? comboBox()->currentText() : name;
        }
        case QAccessible::Value: return comboBox()->currentText();
        default: return QAccessibleWidget::text(kind);
        }
    }

    // The list's view is the single child; childCount(), child() and indexOfChild() have to agree
    // on that, with -1 for anything else.
    int childCount() const override { return 1; }

    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(comboBox()->view()) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr && child->object() == comboBox()->view() ? 0 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // Asked of the view each time, so the state is right however the list was opened or
        // closed.
        state.expanded = comboBox()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // Both actions toggle the list: shown it closes, hidden it opens. Any other name, such as
        // the one for setting focus, goes to the base class.
        if (name == showMenuAction() || name == pressAction()) {
            if (comboBox()->view()->isVisible()) {
                comboBox()->hidePopup();
            } else {
                comboBox()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    // The constructor takes nothing but a TarrowComboBox, so the static cast holds.
    TarrowComboBox* comboBox() const { return static_cast<TarrowComboBox*>(widget()); }

    TarrowAccessibleValueText currentEntry_;
};

// TarrowComboBox has no Q_OBJECT, so the class name Qt passes is its base's and cannot tell it
// from a plain QComboBox; the dynamic_cast can. Returning null leaves the object to Qt's other
// factories.
QAccessibleInterface* makeComboBoxInterface(const QString&, QObject* object)
{
    if (auto* comboBox = dynamic_cast<TarrowComboBox*>(object)) {
        return new TarrowComboBoxAccessible(comboBox);
    }
    return nullptr;
}

} // namespace

TarrowComboBox::TarrowComboBox(QWidget* parent) : QComboBox(parent)
{
    // A function-local static is initialised once, so the factory is installed with the first
    // combo box and not again with later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(makeComboBoxInterface);
        return true;
    }();
    (void)factoryInstalled;
    // Asks Qt for the HoverEnter and HoverLeave events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setItemDelegate(new TarrowComboBoxEntryDelegate(this));
}

void TarrowComboBox::showPopup()
{
    // The list's window takes the application's menu palette when it is made; it shows in ours.
    QWidget* list = view()->window();
    // The first test avoids recolouring the combo box's own window should the view sit inside it;
    // the second skips a needless palette change.
    if (list != window() && list->palette() != palette()) {
        list->setPalette(palette());
    }
    QComboBox::showPopup();
}

QSize TarrowComboBox::sizeHint() const
{
    QSize hint = QComboBox::sizeHint();
    int widest = 0;
    for (int index = 0; index < count(); ++index) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(index)));
    }
    // An entry 100 wide asks for 100 + 22 + 4 + 14 + 8 = 148. The field takes only 32 of that
    // around its text, so an entry that fits the list also fits the field.
    hint.setWidth(std::max(hint.width(), widest + entryCheckWidth + 4 + entryTrailingPadding + listFrame));
    return hint;
}

QSize TarrowComboBox::minimumSizeHint() const
{
    // With AdjustToContents the layout may not squeeze the box below its longest entry. Other
    // policies let it shrink, and paintEvent() then elides the text.
    return sizeAdjustPolicy() == QComboBox::AdjustToContents ? sizeHint() : QComboBox::minimumSizeHint();
}

QRectF TarrowComboBox::fieldRect() const
{
    // The free point on each side takes the outer part of the 2-point focus border, which reaches
    // half a point beyond the field.
    return QRectF(rect()).adjusted(1, 1, -1, -1);
}

QRectF TarrowComboBox::arrowRect() const
{
    const QRectF field = fieldRect();
    return {field.right() - horizontalPadding - arrowWidth, field.center().y() - arrowHeight / 2, arrowWidth,
            arrowHeight};
}

void TarrowComboBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(TarrowThemeMetrics::disabledControlOpacity);
    }
    // The active colours are used even when disabled, because the painter's opacity already fades
    // the whole control.
    const QColor fill = palette().color(QPalette::Active, QPalette::Button);
    const QColor foreground = palette().color(QPalette::Active, QPalette::ButtonText);
    const QRectF field = fieldRect();
    const QPainterPath outline = tarrowRoundedRect(field.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
    painter.fillPath(outline, hovering_ && isEnabled() ? mixedColor(fill, foreground, 0.06) : fill);
    if (hasKeyboardFocus()) {
        painter.strokePath(outline, QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
    } else {
        painter.strokePath(outline, QPen(mixedColor(fill, foreground, 0.24), 1));
    }

    const QRectF arrow = arrowRect();
    QPainterPath chevron;
    chevron.moveTo(arrow.topLeft());
    chevron.lineTo(arrow.center().x(), arrow.bottom());
    chevron.lineTo(arrow.topRight());
    painter.strokePath(chevron, QPen(withOpacity(foreground, 0.75), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    const QRectF textRect(field.left() + horizontalPadding, field.top(),
                          arrow.left() - 6 - field.left() - horizontalPadding, field.height());
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, static_cast<int>(textRect.width())));
}

void TarrowComboBox::focusInEvent(QFocusEvent* event)
{
    // The reason is what tells Tab from a click, so it is recorded here; paintEvent() reads the
    // result through hasKeyboardFocus().
    keyboardFocus_.focusIn(event->reason());
    QComboBox::focusInEvent(event);
    update();
}

void TarrowComboBox::focusOutEvent(QFocusEvent* event)
{
    keyboardFocus_.focusOut(event->reason());
    QComboBox::focusOutEvent(event);
    update();
}

bool TarrowComboBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        hovering_ = true;
        update();
        break;
    case QEvent::HoverLeave:
    // A combo box hidden under the pointer may get no HoverLeave, and would look hovered when
    // shown again.
    case QEvent::Hide:
        hovering_ = false;
        update();
        break;
    default: break;
    }
    // The cases above only watch; the base class still has to handle each event.
    return QComboBox::event(event);
}
