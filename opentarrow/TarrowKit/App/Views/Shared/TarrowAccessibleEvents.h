#pragma once

#include <QString>

class QWidget;

// What a painted view tells screen readers when something they read of it changes. Each change
// goes out as the event class Qt expects for its kind (a plain QAccessibleEvent may carry
// neither a value nor a state change), and only while an assistive technology listens.

// The spoken name changed.
void sendAccessibleNameChange(QWidget* widget);
// The spoken value changed to `value`.
void sendAccessibleValueChange(QWidget* widget, const QString& value);
// Whether the view is the selected one of its group changed.
void sendAccessibleSelectionChange(QWidget* widget);
// Whether the view is checked (a chosen radio button, a toggle that is on) changed.
void sendAccessibleCheckedChange(QWidget* widget);
