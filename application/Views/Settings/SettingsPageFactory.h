#pragma once

#include "Views/OrvaneViewContext.h"
#include "Views/Settings/SettingsRootView.h"
#include "Views/Settings/SettingsWindowServices.h"

#include <string>

class QWidget;

// Makes the settings window's pages from the window's services: each category's page, the
// page of an AI connection or of a plug-in's settings, and a detail page's title. A plug-in
// that has no settings (or is gone) gets a page that says so. The makers it hands out refer to
// this factory, which must outlive them.
class SettingsPageFactory {
public:
    explicit SettingsPageFactory(SettingsWindowServices services);

    QWidget* categoryPage(SettingsCategory category) const;
    QWidget* detailPage(const SettingsRoute& route) const;
    std::string detailTitle(const SettingsRoute& route) const;
    SettingsPageMakers makers() const;

private:
    SettingsWindowServices services_;
    // A copy: the pages keep referring to it after the caller's context is gone.
    OrvaneViewContext viewContext_;
};
