/*
 * Stacks a display picker over a caption that explains the current choice. The picker gets its
 * entries from DisplaySettingsModel::entries and reports changes to the showCaption callback,
 * which rewrites the caption and restyles the row. The caption uses the picker's own display list,
 * so both judge by the same screens whether a display is connected.
 */
#include "TarrowKit/App/Views/Settings/DisplaySettingsSection.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/Views/Controls/TarrowComboBox.h"
#include "TarrowKit/App/Views/Settings/DisplaySettingsModel.h"
#include "TarrowKit/App/Views/Shared/TarrowDisplayMenu.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"

#include <QLabel>
#include <QVBoxLayout>

DisplaySettingsSection::DisplaySettingsSection(AppState& appState, TarrowScreens& screens,
                                               const TarrowDisplayIdentities& identities, Clock* clock, QWidget* parent)
    : TarrowEnvironmentView(parent),
      picker_(new TarrowDisplayMenu(appState, &screens, &identities, &DisplaySettingsModel::entries)),
      caption_(new QLabel)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The picker and caption are created without a parent; adding them to this layout makes the
    // row their parent and owner.
    column->addWidget(picker_, 0, Qt::AlignLeft);
    column->addWidget(caption_);
    picker_->setAccessibleName(QString::fromUtf8(DisplaySettingsModel::label));
    picker_->setToolTip(QString());
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    const auto showCaption = [this](const TarrowDisplayPreference& preference) {
        caption_->setText(QString::fromStdString(DisplaySettingsModel::caption(preference, picker_->displays())));
        applyStyle();
    };
    picker_->setOnChange(showCaption);
    // Fills in and styles the caption for the preference stored at construction, without waiting
    // for a change.
    showCaption(appState.displayPreference());

    // The list is a window of its own: the pointer on it has left the panel.
    if (clock) {
        TarrowKeepsExpanded::whileOpen(picker_, *clock);
    }
}

DisplaySettingsSection::~DisplaySettingsSection() = default;

// Defined here because converting to QComboBox* needs the full TarrowDisplayMenu type, which the
// header just declares.
QComboBox* DisplaySettingsSection::picker() const
{
    return picker_;
}

const std::vector<TarrowScreenLocator::DisplayInfo>& DisplaySettingsSection::displays() const
{
    return picker_->displays();
}

void DisplaySettingsSection::applyStyle()
{
    const TarrowEnvironmentValues values = environment();
    // Needs the layout installed by the constructor, since layout() is null before that.
    layout()->setSpacing(static_cast<int>(values.metrics.settingsFieldSpacing));
    picker_->setFont(values.typography.settingsFieldLabel.font(values.fontDesign));
    caption_->setFont(values.typography.settingsCaption.font(values.fontDesign));
    QPalette palette = caption_->palette();
    palette.setColor(QPalette::WindowText, values.theme.tertiaryLabel);
    caption_->setPalette(palette);
}
