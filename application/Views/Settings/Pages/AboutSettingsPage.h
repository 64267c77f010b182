#pragma once

#include "Support/Subscription.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/Settings/Components/SettingsPage.h"

#include <QString>

#include <string>
#include <vector>

class AppUpdateController;
class BrowserOpening;
class QLabel;
class QPushButton;
class SettingsLabeledRow;
class SettingsSection;
class SettingsSymbolLabel;

// The settings window's About category: the product's mark, name and version, an update
// check with how the last one ended, and a link to the product's web site (only when the
// build names one). Every change of the update controller shows on the next turn.
class AboutSettingsPage : public SettingsPage {
public:
    // `websiteURL` is shown only as an https address with a host; `browser` opens it.
    AboutSettingsPage(AppUpdateController& updates, std::string websiteURL, BrowserOpening* browser,
                      QWidget* parent = nullptr);

    // The link's title: the host of an https address; empty for anything else.
    static QString websiteTitle(const std::string& url);

    QLabel* versionLine() const { return version_; }
    SettingsLabeledRow* checkRow() const { return checkRow_; }
    QPushButton* checkButton() const { return check_; }
    // Hidden while there is nothing to report.
    SettingsSymbolLabel* updateStatus() const { return status_; }
    // The web site's section and link, or none without a site.
    SettingsSection* websiteSection() const { return websiteSection_; }
    QPushButton* websiteLink() const { return websiteLink_; }

    void refresh();

private:
    AppUpdateController& updates_;
    QLabel* version_;
    QLabel* tagline_;
    SettingsLabeledRow* checkRow_;
    QPushButton* check_;
    SettingsSection* updatesSection_;
    QWidget* statusRow_;
    SettingsSymbolLabel* status_;
    bool statusIsError_ = false;
    SettingsSection* websiteSection_ = nullptr;
    QPushButton* websiteLink_ = nullptr;
    RenderOncePerTurn render_;
    std::vector<Subscription> subscriptions_;
};
