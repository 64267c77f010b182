/*
 * Lays out the header row of a plug-in's page and keeps its badges in step with the plug-in's
 * state. The constructor builds the widgets once and reads the descriptor only there, so logo,
 * name and summary stay fixed afterwards. setState replaces the stored state and flag, and apply,
 * which the constructor also ends with, derives badge texts, colours and visibility from them.
 */
#include "Plugins/UI/PluginSettingsOverview.h"

#include "Views/Components/PluginLogo.h"
#include "Views/Settings/Components/PluginStateBadge.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/Components/SettingsLogoTile.h"
#include "Views/Settings/Components/SettingsTextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double overviewLogoSize = 24;

QLabel* overviewLabel(const std::string& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    // Keeps markup-like characters in a plug-in's name or summary from being read as rich text,
    // which QLabel's default format would allow.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

PluginSettingsOverview::PluginSettingsOverview(OrvanePluginDescriptor descriptor, OrvanePluginState state,
                                               bool automaticallySavesResults, QWidget* parent)
    : SettingsSection(std::nullopt, parent), state_(std::move(state)),
      automaticallySavesResults_(automaticallySavesResults)
{
    auto* row = new QWidget;
    logo_ = new PluginLogo(descriptor, overviewLogoSize, QColor());
    auto* tile = new SettingsLogoTile(logo_, row);

    title_ = overviewLabel(descriptor.displayName, SettingsTextStyle::headline(), row);
    summary_ = overviewLabel(descriptor.summary, SettingsTextStyle::subheadline(), row);
    summary_->setWordWrap(true);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title_);
    texts->addWidget(summary_);

    // Both badges start empty; apply fills them before the constructor returns.
    stateBadge_ = overviewLabel({}, SettingsTextStyle::subheadline(), row);
    automaticSaveBadge_ = overviewLabel({}, SettingsTextStyle::caption(), row);
    auto* badges = new QVBoxLayout;
    badges->setSpacing(3);
    badges->addWidget(stateBadge_, 0, Qt::AlignRight);
    badges->addWidget(automaticSaveBadge_, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(13);
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    // Only the texts have a stretch factor, so they take the spare width and push the badges to
    // the edge.
    layout->addLayout(texts, 1);
    layout->addLayout(badges);
    addRow(row);
    apply();
}

void PluginSettingsOverview::setState(OrvanePluginState state, bool automaticallySavesResults)
{
    state_ = std::move(state);
    automaticallySavesResults_ = automaticallySavesResults;
    apply();
}

void PluginSettingsOverview::apply()
{
    const bool configured = state_.isConfigured();
    TarrowWindowTheme::setTextRole(summary_, TarrowTextRole::secondary);
    stateBadge_->setText(QString::fromUtf8(PluginStateBadge::stateText(state_)));
    TarrowWindowTheme::setTextRole(stateBadge_, configured ? TarrowTextRole::success : TarrowTextRole::secondary);
    automaticSaveBadge_->setText(QString::fromUtf8(PluginStateBadge::automaticSaveText(state_)));
    TarrowWindowTheme::setTextRole(automaticSaveBadge_,
                                   configured ? TarrowTextRole::accent : TarrowTextRole::secondary);
    // Text and colour are set even while the badge is hidden. For a configured plug-in with
    // automatic save off, the state badge alone shows, in the success colour.
    automaticSaveBadge_->setVisible(automaticallySavesResults_);
}
