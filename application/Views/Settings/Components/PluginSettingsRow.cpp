/*
 * Builds a link row for a plug-in and keeps its badges and spoken description in step with the
 * module's state. The widgets are made first in a temporary Parts, handed to the base row, and
 * kept as pointers for later updates. Both construction and setModule() end in apply(), which
 * derives the texts, colours and visibility from the stored state and the automatic-save flag.
 */
#include "Views/Settings/Components/PluginSettingsRow.h"

#include "Views/Components/PluginLogo.h"
#include "Views/Settings/Components/PluginStateBadge.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Settings/Components/SettingsLogoTile.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/SettingsNavigator.h"
#include "Views/Settings/SettingsRoute.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Makes a label that shows its text literally, so markup in a plug-in's name or summary is not
// interpreted.
QLabel* pluginRowLabel(const std::string& text, const QFont& font)
{
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// The base constructor needs the widgets before this class's own members exist, so they are
// gathered here and passed through the private constructor. It holds plain pointers and deletes
// nothing: the widgets outlive the temporary.
struct PluginSettingsRow::Parts {
    PluginLogo* logo;
    QLabel* title;
    QLabel* summary;
    QLabel* stateBadge;
    QLabel* automaticSaveBadge;
    QWidget* badges;

    explicit Parts(const OrvanePluginSettingsModule& module)
        : logo(new PluginLogo(module.descriptor, logoSize, QColor())),
          title(pluginRowLabel(module.descriptor.displayName, SettingsTextStyle::body())),
          summary(pluginRowLabel(module.descriptor.summary, SettingsTextStyle::subheadline())),
          stateBadge(pluginRowLabel({}, SettingsTextStyle::subheadline())),
          automaticSaveBadge(pluginRowLabel({}, SettingsTextStyle::caption())), badges(new QWidget)
    {
        summary->setWordWrap(true);
        auto* column = new QVBoxLayout(badges);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        // Adding the labels to this layout makes them children of `badges`, so the base row needs
        // just the one trailing widget.
        column->addWidget(stateBadge, 0, Qt::AlignRight);
        column->addWidget(automaticSaveBadge, 0, Qt::AlignRight);
    }
};

PluginSettingsRow::PluginSettingsRow(const OrvanePluginSettingsModule& module, QWidget* parent)
    : PluginSettingsRow(module, Parts(module), parent)
{
}

PluginSettingsRow::PluginSettingsRow(const OrvanePluginSettingsModule& module, const Parts& parts, QWidget* parent)
    : SettingsLinkRow(new SettingsLogoTile(parts.logo, nullptr, tileEdge, tileCornerRadius), parts.title, parts.summary,
                      parts.badges, {.columns = 14, .lines = 3}, parent),
      id_(module.id), state_(module.state), automaticallySavesResults_(module.automaticallySavesResults),
      logo_(parts.logo), summary_(parts.summary), stateBadge_(parts.stateBadge),
      automaticSaveBadge_(parts.automaticSaveBadge)
{
    // The navigator is looked up on each click; if none is found, the click does nothing.
    setAction([this] {
        if (SettingsNavigator* navigator = SettingsNavigator::of(this)) {
            navigator->open(SettingsRoute::plugin(id_));
        }
    });
    apply();
}

// Takes over the state and the automatic-save flag alone. The id, logo, name and summary stay as
// built, so the module must be the one this row was made for.
void PluginSettingsRow::setModule(const OrvanePluginSettingsModule& module)
{
    state_ = module.state;
    automaticallySavesResults_ = module.automaticallySavesResults;
    apply();
}

void PluginSettingsRow::apply()
{
    const bool configured = state_.isConfigured();
    TarrowWindowTheme::setTextRole(summary_, TarrowTextRole::secondary);
    stateBadge_->setText(QString::fromUtf8(PluginStateBadge::stateText(state_)));
    TarrowWindowTheme::setTextRole(stateBadge_, configured ? TarrowTextRole::success : TarrowTextRole::secondary);
    automaticSaveBadge_->setText(QString::fromUtf8(PluginStateBadge::automaticSaveText(state_)));
    TarrowWindowTheme::setTextRole(automaticSaveBadge_,
                                   configured ? TarrowTextRole::accent : TarrowTextRole::secondary);
    automaticSaveBadge_->setVisible(automaticallySavesResults_);
    // Tests the flag and not the label's isVisible(), which is false until the whole row is on
    // screen. With a summary of "Saves notes", a configured plug-in with automatic save on reads
    // "Saves notes. Configured, Auto-save on".
    const QString badges = automaticallySavesResults_
                               ? stateBadge_->text() + QStringLiteral(", ") + automaticSaveBadge_->text()
                               : stateBadge_->text();
    setAccessibleDescription(summary_->text() + QStringLiteral(". ") + badges);
}
