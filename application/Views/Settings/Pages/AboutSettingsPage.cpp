#include "Views/Settings/Pages/AboutSettingsPage.h"

#include "DesignSystem/OrvaneProductMark.h"
#include "Ports/BrowserOpening.h"
#include "Services/Updates/AppUpdateController.h"
#include "Services/Updates/SoftwareUpdateService.h"
#include "TarrowKit/App/Theme/TarrowLabel.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/Components/SettingsLabeledRow.h"
#include "Views/Settings/Components/SettingsRowLabel.h"
#include "Views/Settings/Components/SettingsSection.h"
#include "Views/Settings/Components/SettingsSymbolLabel.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/Pages/AboutUpdatesPresentation.h"
#include "Views/Settings/Pages/AboutVersionText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr double productMarkSize = 72;

QLabel* aboutLabel(const QString& text, const QFont& font, TarrowTextRole role)
{
    auto* label = new TarrowLabel(text, role);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

AboutSettingsPage::AboutSettingsPage(AppUpdateController& updates, std::string websiteURL, BrowserOpening* browser,
                                     QWidget* parent)
    : SettingsPage(parent), updates_(updates), render_(this, [this] { refresh(); })
{
    auto* identity = new SettingsSection(std::nullopt);
    auto* card = new QWidget;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 8, 0, 8);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(new OrvaneProductMark(productMarkSize), 0, Qt::AlignHCenter);
    cardLayout->addWidget(aboutLabel(QStringLiteral("Orvane"), SettingsTextStyle::title2(), TarrowTextRole::primary));
    version_ = aboutLabel(QString::fromStdString(AboutVersionText::current()), SettingsTextStyle::subheadline(),
                          TarrowTextRole::secondary);
    cardLayout->addWidget(version_);
    tagline_ = aboutLabel(QStringLiteral("Summarize and translate without leaving your flow."),
                          SettingsTextStyle::body(), TarrowTextRole::secondary);
    cardLayout->addWidget(tagline_);
    identity->addRow(card);
    addSection(identity);

    updatesSection_ = new SettingsSection(std::string("Updates"));
    check_ = new QPushButton(QStringLiteral("Check Now"));
    check_->setAutoDefault(false);
    connect(check_, &QPushButton::clicked, this, [this] { updates_.service().checkInteractively(); });
    checkRow_ = new SettingsLabeledRow("Check for updates", "", check_);
    updatesSection_->addRow(checkRow_);
    statusRow_ = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusRow_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    status_ = new SettingsSymbolLabel("checkmark.circle.fill", "");
    status_->setFont(SettingsTextStyle::subheadline());
    status_->text()->setWordWrap(true);
    statusLayout->addWidget(status_);
    updatesSection_->addRow(statusRow_);
    addSection(updatesSection_);

    const QString host = websiteTitle(websiteURL);
    if (!host.isEmpty()) {
        websiteSection_ = new SettingsSection(std::nullopt);
        websiteLink_ = new QPushButton(host);
        websiteLink_->setFlat(true);
        TarrowWindowTheme::setTextRole(websiteLink_, TarrowTextRole::accent);
        websiteLink_->setAutoDefault(false);
        websiteLink_->setCursor(Qt::PointingHandCursor);
        websiteLink_->setToolTip(Qt::convertFromPlainText(QString::fromStdString(websiteURL)));
        connect(websiteLink_, &QPushButton::clicked, this, [browser, websiteURL] {
            if (browser) {
                browser->open(websiteURL);
            }
        });
        auto* websiteRow = new SettingsLabeledRow("Website", "", websiteLink_);
        websiteRow->label()->detail()->hide();
        websiteRow->layout()->setAlignment(websiteRow->label(), Qt::AlignVCenter);
        websiteSection_->addRow(websiteRow);
        addSection(websiteSection_);
    }

    const auto changed = [this](const auto&) { render_.schedule(); };
    subscriptions_.push_back(updates.isChecking.observe(changed));
    subscriptions_.push_back(updates.lastManualCheckMessage.observe(changed));
    subscriptions_.push_back(updates.lastCheckError.observe(changed));
    render_.renderNow();
}

QString AboutSettingsPage::websiteTitle(const std::string& url)
{
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QStringLiteral("https") || address.host().isEmpty()) {
        return {};
    }
    return address.host();
}

void AboutSettingsPage::refresh()
{
    const AboutUpdatesPresentation shown =
        AboutUpdatesPresentation::make(updates_.service().hasFeed(), updates_.isChecking(),
                                       updates_.lastManualCheckMessage(), updates_.lastCheckError());
    checkRow_->label()->detail()->setText(QString::fromStdString(shown.detail));
    check_->setText(QString::fromStdString(shown.buttonTitle));
    check_->setEnabled(shown.buttonEnabled);
    if (shown.status) {
        status_->setContent(shown.status->symbol, shown.status->text);
        statusIsError_ = shown.status->isError;
    }
    updatesSection_->setRowVisible(statusRow_, shown.status.has_value());
    status_->setRole(statusIsError_ ? TarrowTextRole::destructive : TarrowTextRole::secondary);
}
