#include "Views/Settings/Components/AIProviderOverview.h"

#include "Support/QtText.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/AIProviderLogo.h"
#include "Views/Settings/Components/AIProviderStatusView.h"
#include "Views/Settings/Components/SettingsLogoTile.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AIProviderOverview::AIProviderOverview(AIConnectionOption option, AIProviderPresentationState status,
                                       const OrvaneViewContext* context, QWidget* parent)
    : SettingsSection(std::nullopt, parent)
{
    auto* row = new QWidget;
    logo_ = new AIProviderLogo(providerOf(option), 26, QColor());
    tile_ = new SettingsLogoTile(logo_, row);

    title_ = new QLabel(toQString(displayName(option)), row);
    title_->setFont(SettingsTextStyle::headline());
    method_ = new QLabel(toQString(authenticationLabel(option)), row);
    method_->setFont(SettingsTextStyle::subheadline());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title_);
    texts->addWidget(method_);

    badge_ = new AIProviderStatusView(status, context, row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(13);
    layout->addWidget(tile_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(badge_, 0, Qt::AlignVCenter);
    addRow(row);
    TarrowWindowTheme::setTextRole(method_, TarrowTextRole::secondary);
}

void AIProviderOverview::setStatus(AIProviderPresentationState status)
{
    badge_->setState(status);
}
