#include "Views/Settings/Components/PluginSettingsRow.h"

#include "Plugins/UI/PluginLogo.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "TarrowKit/App/Theme/TarrowWindowTheme.h"
#include "Views/Components/OrvaneSystemColors.h"
#include "Views/Settings/Components/SettingsLogoTile.h"
#include "Views/Settings/Components/SettingsTextStyle.h"
#include "Views/Settings/SettingsNavigator.h"
#include "Views/Settings/SettingsRoute.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

QLabel* pluginRowLabel(const std::string& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

PluginSettingsRow::PluginSettingsRow(const OrvanePluginSettingsModule& module, QWidget* parent)
    : QAbstractButton(parent)
    , id_(module.id)
    , state_(module.state)
    , automaticallySavesResults_(module.automaticallySavesResults)
    , logo_(new PluginLogo(module.descriptor, logoSize, QColor()))
    , title_(pluginRowLabel(module.descriptor.displayName, SettingsTextStyle::body(), this))
    , summary_(pluginRowLabel(module.descriptor.summary, SettingsTextStyle::subheadline(), this))
    , stateBadge_(pluginRowLabel({}, SettingsTextStyle::subheadline(), this))
    , automaticSaveBadge_(pluginRowLabel({}, SettingsTextStyle::caption(), this))
{
    // A button's children would draw in ButtonText; the row's texts use the window's roles.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_->text());
    setAccessibleDescription(summary_->text());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    summary_->setWordWrap(true);

    auto* tile = new SettingsLogoTile(logo_, this, tileEdge, tileCornerRadius);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title_);
    texts->addWidget(summary_);

    auto* badges = new QVBoxLayout;
    badges->setSpacing(2);
    badges->addWidget(stateBadge_, 0, Qt::AlignRight);
    badges->addWidget(automaticSaveBadge_, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(tile, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addLayout(badges);

    for (QWidget* child : findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(this, &QAbstractButton::clicked, this, [this] { openPage(); });
    apply();
}

void PluginSettingsRow::setModule(const OrvanePluginSettingsModule& module)
{
    state_ = module.state;
    automaticallySavesResults_ = module.automaticallySavesResults;
    apply();
}

QSize PluginSettingsRow::sizeHint() const
{
    return layout()->sizeHint();
}

void PluginSettingsRow::paintEvent(QPaintEvent*)
{
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void PluginSettingsRow::apply()
{
    const bool configured = state_.isConfigured();
    TarrowWindowTheme::setTextRole(summary_, TarrowTextRole::secondary);
    stateBadge_->setText(QString::fromUtf8(PluginSettingsOverview::stateBadgeText(state_)));
    TarrowWindowTheme::setTextRole(stateBadge_, configured ? TarrowTextRole::success : TarrowTextRole::secondary);
    automaticSaveBadge_->setText(QString::fromUtf8(PluginSettingsOverview::automaticSaveBadgeText(state_)));
    TarrowWindowTheme::setTextRole(automaticSaveBadge_, configured ? TarrowTextRole::accent : TarrowTextRole::secondary);
    automaticSaveBadge_->setVisible(automaticallySavesResults_);
    const QString badges = automaticallySavesResults_ ? stateBadge_->text() + QStringLiteral(", ") + automaticSaveBadge_->text()
                                                      : stateBadge_->text();
    setAccessibleDescription(summary_->text() + QStringLiteral(". ") + badges);
}

void PluginSettingsRow::openPage()
{
    if (SettingsNavigator* navigator = SettingsNavigator::of(this)) {
        navigator->open(SettingsRoute::plugin(id_));
    }
}
