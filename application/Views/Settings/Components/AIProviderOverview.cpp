#include "Views/Settings/Components/AIProviderOverview.h"

#include "Support/QtText.h"
#include "Views/Settings/AIProviderLogo.h"
#include "Views/Settings/Components/AIProviderStatusView.h"
#include "Views/Settings/Components/SettingsLogoTile.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QEvent>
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
    applyColors();
}

void AIProviderOverview::setStatus(AIProviderPresentationState status)
{
    badge_->setState(status);
}

void AIProviderOverview::changeEvent(QEvent* event)
{
    SettingsSection::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColors();
    }
}

void AIProviderOverview::applyColors()
{
    logo_->setColor(palette().color(QPalette::WindowText));
    QPalette secondary = method_->palette();
    secondary.setColor(QPalette::WindowText, SettingsTextStyle::secondary(palette()));
    method_->setPalette(secondary);
}
