#include "Views/Settings/SettingsNavigator.h"

#include <QWidget>

SettingsNavigator* SettingsNavigator::of(const QWidget* widget)
{
    for (auto* current = const_cast<QWidget*>(widget); current; current = current->parentWidget()) {
        if (auto* navigator = dynamic_cast<SettingsNavigator*>(current)) {
            return navigator;
        }
    }
    return nullptr;
}
