#include "Views/Settings/Pages/GeneralSettingsPage.h"

#include "DesignSystem/Selection/OrvaneSelectionIconView.h"
#include "Services/AppPreferencesStore.h"
#include "Services/LaunchAtLogin/LaunchAtLoginController.h"
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "TarrowKit/App/Views/Controls/SettingsSwitch.h"
#include "TarrowKit/App/Views/Shared/TarrowConfirmationDialog.h"
#include "Views/Components/OrvaneSymbolPaths.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "TarrowKit/App/Views/Controls/SettingsSliderRow.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Pages/GeneralSettingsPresentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

constexpr double keepOpenSymbolSize = 16;
constexpr int keepOpenSymbolFrameWidth = 24;

// A switch row: the switch carries the label's texts for screen readers.
SettingsLabeledRow* generalSwitchRow(const char* title, const char* detail, SettingsSwitch* control)
{
    control->setAccessibleName(QString::fromUtf8(title));
    control->setAccessibleDescription(QString::fromUtf8(detail));
    return new SettingsLabeledRow(title, detail, control);
}

QPushButton* generalRowButton(const char* title)
{
    auto* button = new QPushButton(QString::fromUtf8(title));
    button->setAutoDefault(false);
    return button;
}

GeneralSettingsPresentation generalPresentationOf(const AppState& appState,
                                                  const LaunchAtLoginController& launchAtLogin)
{
    return GeneralSettingsPresentation::make(launchAtLogin.state(), launchAtLogin.errorMessage(),
                                             appState.keepTarrowOpen());
}

} // namespace

GeneralSettingsPage::GeneralSettingsPage(AppState& appState, AppPreferencesStore& preferences,
                                         LaunchAtLoginController& launchAtLogin, bool sendsUsageData,
                                         Callbacks callbacks, QWidget* parent)
    : SettingsPage(parent), appState_(appState), preferences_(preferences), launchAtLoginController_(launchAtLogin),
      callbacks_(std::move(callbacks)), sendsUsageData_(sendsUsageData), render_(this, [this] { refresh(); })
{
    OrvaneSymbolPaths::registerAll();
    addStartupSection();
    addLaunchAtLoginErrorRow();
    addPanelSection();
    addPrivacySection();
    addSetupSection();
    addResetSection();
    observeOwners();
    render_.renderNow();
}

void GeneralSettingsPage::addStartupSection()
{
    startup_ = new SettingsSection(std::string("Startup"));
    launchAtLogin_ = new SettingsSwitch(
        [this] { return launchAtLoginController_.state() == LaunchAtLoginController::State::enabled; },
        [this](bool enabled) { launchAtLoginController_.setEnabled(enabled); });
    launchAtLogin_->setAccessibleName(QStringLiteral("Launch at login"));
    auto* launchRow = new SettingsLabeledRow("Launch at login", "", launchAtLogin_);
    launchAtLoginLabel_ = launchRow->label();
    startup_->addRow(launchRow);
    openLoginItems_ = generalRowButton("Open Login Items");
    connect(openLoginItems_, &QPushButton::clicked, this,
            [this] { launchAtLoginController_.openLoginItemsSettings(); });
    approvalRow_ = new SettingsLabeledRow("Approval required", "", openLoginItems_);
    approvalRow_->label()->detail()->hide();
    approvalRow_->layout()->setAlignment(approvalRow_->label(), Qt::AlignVCenter);
    startup_->addRow(approvalRow_);
    addSection(startup_);
}

// The error sits under Startup, outside any section.
void GeneralSettingsPage::addLaunchAtLoginErrorRow()
{
    launchAtLoginErrorRow_ = new QWidget;
    auto* errorLayout = new QHBoxLayout(launchAtLoginErrorRow_);
    errorLayout->setContentsMargins(SettingsSection::rowHorizontalPadding, 0, SettingsSection::rowHorizontalPadding, 0);
    launchAtLoginError_ = new SettingsSymbolLabel("exclamationmark.triangle.fill", "");
    launchAtLoginError_->text()->setWordWrap(true);
    launchAtLoginError_->setRole(TarrowTextRole::warning);
    errorLayout->addWidget(launchAtLoginError_);
    addSection(launchAtLoginErrorRow_);
}

void GeneralSettingsPage::addPanelSection()
{
    auto* panel = new SettingsSection(std::string("Panel behavior"));
    panel->addRow(makeKeepOpenRow());
    autoClose_ =
        new SettingsSwitch([this] { return preferences_.automaticallyClosesUnattendedResults(); },
                           [this](bool enabled) { preferences_.automaticallyClosesUnattendedResults.set(enabled); });
    panel->addRow(generalSwitchRow("Auto-close results", "Close unattended results automatically.", autoClose_));
    autoCloseDelay_ = new SettingsSliderRow(
        "Auto-close delay", "How long results stay open without interaction.", "1 s", "30 s",
        {.lower = 1, .upper = 30, .step = 1}, [this] { return preferences_.unattendedResultTimeout(); },
        [this](double seconds) { preferences_.unattendedResultTimeout.set(seconds); },
        [](double seconds) { return std::to_string(static_cast<long long>(seconds)) + " s"; });
    panel->addRow(autoCloseDelay_);
    addSection(panel);
}

// The keep-open row leads with a lock that shows whether the panel stays open.
QWidget* GeneralSettingsPage::makeKeepOpenRow()
{
    keepOpen_ = new SettingsSwitch([this] { return appState_.keepTarrowOpen(); },
                                   [this](bool keepOpen) {
                                       if (callbacks_.onSetKeepTarrowOpen) {
                                           callbacks_.onSetKeepTarrowOpen(keepOpen);
                                       }
                                   });
    keepOpen_->setAccessibleName(QStringLiteral("Keep panel open"));
    keepOpen_->setAccessibleDescription(QStringLiteral("Prevent Orvane from collapsing when the pointer moves away."));
    auto* keepOpenRow = new QWidget;
    keepOpenSymbol_ = new OrvaneSelectionIconView(OrvaneSelectionIcon::system("lock.open"), keepOpenSymbolSize);
    auto* symbolFrame = new QWidget;
    symbolFrame->setFixedWidth(keepOpenSymbolFrameWidth);
    auto* symbolLayout = new QHBoxLayout(symbolFrame);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(keepOpenSymbol_, 0, Qt::AlignCenter);
    auto* keepOpenLayout = new QHBoxLayout(keepOpenRow);
    keepOpenLayout->setContentsMargins(0, 0, 0, 0);
    keepOpenLayout->setSpacing(12);
    keepOpenLayout->addWidget(symbolFrame, 0, Qt::AlignVCenter);
    keepOpenLayout->addWidget(
        new SettingsRowLabel("Keep panel open", "Prevent Orvane from collapsing when the pointer moves away."), 1);
    keepOpenLayout->addWidget(keepOpen_, 0, Qt::AlignRight | Qt::AlignVCenter);
    return keepOpenRow;
}

void GeneralSettingsPage::addPrivacySection()
{
    auto* privacy = new SettingsSection(std::string("Privacy"));
    // A program that sends nothing shows nothing shared, whatever was stored.
    usageData_ = new SettingsSwitch([this] { return sendsUsageData_ && preferences_.sharesAnonymousUsageData(); },
                                    [this](bool shares) { preferences_.sharesAnonymousUsageData.set(shares); });
    const char* detail =
        sendsUsageData_ ? "Help improve Orvane by sharing which features are used." : "This build sends no usage data.";
    auto* row = generalSwitchRow("Share anonymous usage data", detail, usageData_);
    usageDataLabel_ = row->label();
    usageData_->setEnabled(sendsUsageData_);
    privacy->addRow(row);
    addSection(privacy);
}

void GeneralSettingsPage::addSetupSection()
{
    auto* setup = new SettingsSection(std::string("Setup"));
    openOnboarding_ = generalRowButton("Open Onboarding");
    connect(openOnboarding_, &QPushButton::clicked, this, [this] {
        if (callbacks_.onShowOnboarding) {
            callbacks_.onShowOnboarding();
        }
    });
    setup->addRow(new SettingsLabeledRow("Run onboarding again",
                                         "Review your shortcut, AI connection, and default action.", openOnboarding_));
    addSection(setup);
}

void GeneralSettingsPage::addResetSection()
{
    auto* resetSection = new SettingsSection(std::string("Reset"));
    reset_ = generalRowButton("Reset…");
    connect(reset_, &QPushButton::clicked, this, [this] { confirmReset(); });
    resetSection->addRow(new SettingsLabeledRow(
        "Reset preferences",
        "Restore app settings to their defaults. Credentials, history, and your usage-data choice are kept.", reset_));
    TarrowWindowTheme::setTextRole(reset_, TarrowTextRole::destructive);
    addSection(resetSection);
}

void GeneralSettingsPage::observeOwners()
{
    const auto changed = [this](const auto&) { render_.schedule(); };
    subscriptions_.push_back(appState_.observeWillChange([this] { render_.schedule(); }));
    subscriptions_.push_back(preferences_.automaticallyClosesUnattendedResults.observe(changed));
    subscriptions_.push_back(preferences_.unattendedResultTimeout.observe(changed));
    subscriptions_.push_back(preferences_.sharesAnonymousUsageData.observe(changed));
    subscriptions_.push_back(launchAtLoginController_.state.observe(changed));
    subscriptions_.push_back(launchAtLoginController_.errorMessage.observe(changed));
}

QMessageBox* GeneralSettingsPage::resetConfirmation() const
{
    return resetConfirmation_.data();
}

void GeneralSettingsPage::refresh()
{
    const GeneralSettingsPresentation shown = generalPresentationOf(appState_, launchAtLoginController_);
    launchAtLoginLabel_->detail()->setText(QString::fromStdString(shown.launchAtLoginDetail));
    launchAtLogin_->setAccessibleDescription(QString::fromStdString(shown.launchAtLoginDetail));
    launchAtLogin_->setEnabled(shown.launchAtLoginSwitchEnabled);
    startup_->setRowVisible(approvalRow_, shown.showsApprovalRow);
    launchAtLoginError_->setContent("exclamationmark.triangle.fill", shown.launchAtLoginError.value_or(""));
    launchAtLoginErrorRow_->setVisible(shown.launchAtLoginError.has_value());
    keepOpenSymbol_->setIcon(OrvaneSelectionIcon::system(shown.keepOpenSymbol));
    for (SettingsSwitch* control : {launchAtLogin_, keepOpen_, autoClose_, usageData_}) {
        control->refresh();
    }
    // Shown but disabled while results stay open: it keeps its value for when auto-close is on again.
    autoCloseDelay_->setEnabled(preferences_.automaticallyClosesUnattendedResults());
    autoCloseDelay_->refresh();
    TarrowWindowTheme::setTextRole(keepOpenSymbol_,
                                   appState_.keepTarrowOpen() ? TarrowTextRole::accent : TarrowTextRole::secondary);
}

void GeneralSettingsPage::confirmReset()
{
    if (resetConfirmation_) {
        return;
    }
    const TarrowConfirmationDialog::Content content{
        QStringLiteral("Reset all preferences?"),
        QStringLiteral("This cannot be undone. Your saved results and AI credentials will not be deleted."),
        QStringLiteral("Reset"), true};
    resetConfirmation_ = TarrowConfirmationDialog::open(this, content, [page = QPointer(this)](bool confirmed) {
        if (confirmed && page && page->callbacks_.onReset) {
            page->callbacks_.onReset();
        }
    });
}
