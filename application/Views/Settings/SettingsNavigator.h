#pragma once

#include "Views/Settings/SettingsRoute.h"

class QWidget;

// What a settings page's links open a detail page through. The widget that shows the pages
// implements it; a page finds it from any of its widgets with `of`.
class SettingsNavigator {
public:
    virtual ~SettingsNavigator() = default;

    // Shows the page of `route`; opening the page already shown does nothing.
    virtual void open(const SettingsRoute& route) = 0;

    // The nearest navigator among `widget` and its ancestors, or none.
    static SettingsNavigator* of(const QWidget* widget);
};
