#include "TarrowKit/App/Views/Shared/TarrowAccessibleEvents.h"

#include <QAccessible>
#include <QWidget>

void sendAccessibleNameChange(QWidget* widget)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void sendAccessibleValueChange(QWidget* widget, const QString& value)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessibleValueChangeEvent changed(widget, value);
    QAccessible::updateAccessibility(&changed);
}

void sendAccessibleSelectionChange(QWidget* widget)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State states;
    states.selected = true;
    QAccessibleStateChangeEvent changed(widget, states);
    QAccessible::updateAccessibility(&changed);
}

void sendAccessibleCheckedChange(QWidget* widget)
{
    if (!QAccessible::isActive()) {
        return;
    }
    QAccessible::State states;
    states.checked = true;
    QAccessibleStateChangeEvent changed(widget, states);
    QAccessible::updateAccessibility(&changed);
}
