#include "Views/Components/OrvaneAccessibleView.h"

#include <QWidget>

namespace {

QAccessibleInterface* makeInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    const auto* description = dynamic_cast<const OrvaneAccessibleDescription*>(object);
    if (widget == nullptr || description == nullptr) {
        return nullptr;
    }
    return new OrvaneAccessibleView(widget, *description);
}

} // namespace

OrvaneAccessibleView::OrvaneAccessibleView(QWidget* widget, const OrvaneAccessibleDescription& description)
    : QAccessibleWidget(widget, description.accessibleRole())
    , description_(description)
{
}

QString OrvaneAccessibleView::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name: return description_.accessibleName();
    case QAccessible::Value: return description_.accessibleValue();
    default: return QAccessibleWidget::text(kind);
    }
}

QAccessible::State OrvaneAccessibleView::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (description_.isAccessibleSelected()) {
        state.selectable = true;
        state.selected = true;
    }
    if (description_.isAccessibilityHidden()) {
        state.invisible = true;
    }
    return state;
}

void OrvaneAccessibleView::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

// Each change goes out as the event class Qt expects for its kind (a plain QAccessibleEvent
// may carry neither a value nor a state change).
void OrvaneAccessibleView::notifyNameChanged(QWidget* widget)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void OrvaneAccessibleView::notifyValueChanged(QWidget* widget)
{
    const auto* description = dynamic_cast<const OrvaneAccessibleDescription*>(widget);
    if (!QAccessible::isActive() || description == nullptr) {
        return;
    }
    QAccessibleValueChangeEvent changed(widget, description->accessibleValue());
    QAccessible::updateAccessibility(&changed);
}

void OrvaneAccessibleView::notifySelectionChanged(QWidget* widget)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State states;
    states.selected = true;
    QAccessibleStateChangeEvent changed(widget, states);
    QAccessible::updateAccessibility(&changed);
}
