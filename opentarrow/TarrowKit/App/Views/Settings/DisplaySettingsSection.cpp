#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsModel.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"
#include "TarrowSurface/TarrowScreens.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

DisplaySettingsSection::DisplaySettingsSection(AppState& appState, TarrowScreens& screens,
                                               const TarrowDisplayIdentities& identities, Clock* clock, QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState), screens_(screens), identities_(identities),
      displays_(TarrowScreenLocator::connectedDisplays(screens, identities)), picker_(new TarrowComboBox),
      caption_(new QLabel)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(picker_, 0, Qt::AlignLeft);
    column->addWidget(caption_);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setAccessibleName(QString::fromUtf8(DisplaySettingsModel::label));
    picker_->setToolTip(QString());
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    applyStyle();

    // Every choice is stored, also choosing the current option again.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        appState_.replaceDisplayPreference(
            DisplaySettingsModel::preference(picker_->itemData(index).toString().toStdString()));
    });
    // The list is a window of its own: the pointer on it has left the panel.
    if (clock) {
        TarrowKeepsExpanded::whileOpen(picker_, *clock);
    }
    subscriptions_.push_back(appState_.displayPreferencePublisher().sink(
        [this](const TarrowDisplayPreference& preference) { rebuild(preference); }));
    subscriptions_.push_back(screens_.observeParameterChanges([this] {
        displays_ = TarrowScreenLocator::connectedDisplays(screens_, identities_);
        rebuild(appState_.displayPreference());
    }));
}

DisplaySettingsSection::~DisplaySettingsSection() = default;

void DisplaySettingsSection::applyStyle()
{
    const TarrowEnvironmentValues values = environment();
    layout()->setSpacing(static_cast<int>(values.metrics.settingsFieldSpacing));
    picker_->setFont(values.typography.settingsFieldLabel.font(values.fontDesign));
    caption_->setFont(values.typography.settingsCaption.font(values.fontDesign));
    QPalette palette = caption_->palette();
    palette.setColor(QPalette::WindowText, values.theme.tertiaryLabel);
    caption_->setPalette(palette);
}

void DisplaySettingsSection::rebuild(const TarrowDisplayPreference& preference)
{
    // Filling the menu is no choice of the person's.
    const QSignalBlocker blocker(picker_);
    picker_->clear();
    picker_->addItem(QString::fromUtf8(DisplaySettingsModel::builtInLabel), QStringLiteral("builtIn"));
    picker_->addItem(QString::fromUtf8(DisplaySettingsModel::mainLabel), QStringLiteral("main"));
    const std::vector<DisplaySettingsModel::Option> specific = DisplaySettingsModel::specificOptions(preference, displays_);
    if (!specific.empty()) {
        picker_->insertSeparator(picker_->count());
    }
    for (const DisplaySettingsModel::Option& option : specific) {
        picker_->addItem(QString::fromStdString(option.label), QString::fromStdString(option.tag));
    }
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(DisplaySettingsModel::selectionTag(preference))));
    caption_->setText(QString::fromStdString(DisplaySettingsModel::caption(preference, displays_)));
    applyStyle();
}
