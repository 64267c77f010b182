/*
 * Builds a column of appearance controls and keeps it in step with the preferences held by the
 * application state. Data runs in a circle: a control's action replaces the stored preferences,
 * the state announces the change, and a queued `render` copies the stored values back into the
 * controls. Controls are set by `render` without triggering their write callbacks, which keeps the
 * circle from feeding itself. Blocks hidden by the configuration are never created, so their
 * pointers stay null and are checked before use. Everything `render` touches has to be built
 * before the constructor calls it.
 */
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsSection.h"

#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowEnvironmentObserver.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"
#include "TarrowKit/App/Views/Settings/SettingsFlowLayout.h"
#include "TarrowKit/App/Views/Settings/TarrowAppearanceSettingsModel.h"
#include "TarrowKit/App/Views/Settings/TarrowSegmentedPicker.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Model = TarrowAppearanceSettingsModel;

namespace {

int appearancePoints(double value)
{
    // Qt's layouts take whole pixels, so fractional metrics are rounded to the nearest one: 7.5
    // becomes 8.
    return static_cast<int>(std::lround(value));
}

QVBoxLayout* blockLayout(QWidget* block, double spacing)
{
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(appearancePoints(spacing));
    return layout;
}

template <typename Enum>
int caseIndex(Enum value)
{
    // The position in `EnumCases` doubles as the segment index, and the pick callbacks use the
    // same table in the other direction. A value missing from the table would give its size, one
    // past the last segment.
    const auto& values = EnumCases<Enum>::values;
    return static_cast<int>(std::ranges::find(values, value) - values.begin());
}

} // namespace

TarrowAppearanceSettingsSection::TarrowAppearanceSettingsSection(AppState& appState,
                                                                 TarrowBuiltInSettingsConfiguration configuration,
                                                                 QWidget* parent)
    : TarrowEnvironmentView(parent), appState_(appState), configuration_(std::move(configuration))
{
    // The metrics are read once below for spacing, so a later environment change restyles the
    // labels through `applyStyle` but leaves these layout distances as they are.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const TarrowChromeMetrics metrics = environment().metrics;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(appearancePoints(metrics.settingsBlockSpacing));

    const auto title = [this](const QString& text) {
        // The label starts without a parent; adding it to a block's layout gives it one, and with
        // that an owner. `titles_` merely remembers it for `applyStyle`.
        auto* label = new QLabel(text);
        label->setTextFormat(Qt::PlainText);
        titles_.push_back(label);
        return label;
    };
    // Captions wrap, so their height depends on the column's width. Registering them in
    // `captions_` is what gives them the caption font and colour.
    const auto caption = [this](QLabel* label) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        captions_.push_back(label);
        return label;
    };
    // Only the blocks the configuration can show are built: the surface gives each appearance item
    // a section of its own, and a hidden block would cost its widgets for nothing.
    const auto shown = [this](TarrowBuiltInSettingsItem item) { return !configuration_.hiddenItems.contains(item); };
    // `block`, `picker` and `under` are references to the caller's pointers, so one call fills up
    // to three members. `under` is written only when `captioned` is true.
    const auto pickerBlock = [&](const QString& heading, const QString& accessibleName, QStringList options,
                                 bool captioned, QWidget*& block, TarrowSegmentedPicker*& picker, QLabel*& under) {
        block = new QWidget(this);
        QVBoxLayout* layout = blockLayout(block, metrics.settingsFieldSpacing);
        layout->addWidget(title(heading));
        picker = new TarrowSegmentedPicker(std::move(options), block);
        picker->setAccessibleName(accessibleName);
        layout->addWidget(picker);
        if (captioned) {
            under = new QLabel(block);
            layout->addWidget(caption(under));
        }
        column->addWidget(block);
    };
    // The theme block has no caption, but the parameter is a reference and needs a variable to
    // bind to; it stays null.
    QLabel* noCaption = nullptr;
    if (shown(TarrowBuiltInSettingsItem::theme)) {
        pickerBlock(QStringLiteral("Theme"), QStringLiteral("Theme"), Model::themeOptions(), false, themeBlock_,
                    themePicker_, noCaption);
    }
    if (shown(TarrowBuiltInSettingsItem::surface)) {
        pickerBlock(QStringLiteral("Surface"), QStringLiteral("Chrome surface"), Model::surfaceOptions(), true,
                    surfaceBlock_, surfacePicker_, surfaceCaption_);
    }
    if (shown(TarrowBuiltInSettingsItem::layout)) {
        pickerBlock(QStringLiteral("Layout"), QStringLiteral("Chrome layout"), Model::layoutOptions(), true,
                    layoutBlock_, layoutPicker_, layoutCaption_);
    }

    if (shown(TarrowBuiltInSettingsItem::accent)) {
        accentBlock_ = new QWidget(this);
        QVBoxLayout* accent = blockLayout(accentBlock_, metrics.settingsFieldSpacing);
        accent->addWidget(title(QStringLiteral("Accent")));
        swatchGrid_ = new QWidget(accentBlock_);
        auto* flow = new SettingsFlowLayout(appearancePoints(metrics.settingsInlineSpacing), swatchGrid_);
        for (const TarrowAccentPreset preset : EnumCases<TarrowAccentPreset>::values) {
            auto* swatch = new SettingsAccentSwatch(preset, SettingsAccentSwatch::Look::chrome, swatchGrid_);
            // The preset is captured by value, since the loop variable is gone when the swatch is
            // clicked. The preferences are read at click time, so changes made since construction
            // to the other fields are kept.
            swatch->setAction([this, preset] {
                appState_.replaceAppearancePreferences(Model::withAccent(appState_.appearancePreferences(), preset));
            });
            flow->addWidget(swatch);
            swatches_.push_back(swatch);
        }
        QSizePolicy gridPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The swatches flow into more rows as the column narrows. The policy has to announce that
        // the height depends on the width, or the parent layout would not ask for it.
        gridPolicy.setHeightForWidth(true);
        swatchGrid_->setSizePolicy(gridPolicy);
        accent->addWidget(swatchGrid_);
        column->addWidget(accentBlock_);
    }

    // Built even while the surface is solid, because the surface can change later; `render` then
    // shows or hides the block without building anything.
    if (shown(TarrowBuiltInSettingsItem::backdropStrength)) {
        strengthBlock_ = new QWidget(this);
        QVBoxLayout* strength = blockLayout(strengthBlock_, metrics.settingsFieldSpacing);
        strengthTitle_ = new QLabel(strengthBlock_);
        strengthTitle_->setTextFormat(Qt::PlainText);
        titles_.push_back(strengthTitle_);
        strength->addWidget(strengthTitle_);
        strengthSlider_ = new QSlider(Qt::Horizontal, strengthBlock_);
        strengthSlider_->setRange(0, Model::sliderSteps);
        // Strong focus lets the slider be reached by Tab as well as by a click.
        strengthSlider_->setFocusPolicy(Qt::StrongFocus);
        strength->addWidget(strengthSlider_);
        strength->addWidget(
            caption(new QLabel(QStringLiteral("Lower shows more wallpaper through the chrome."), strengthBlock_)));
        column->addWidget(strengthBlock_);
        // Only a person's action writes: a value set by `render` emits neither signal.
        connect(strengthSlider_, &QSlider::sliderMoved, this, [this](int value) { writeStrength(value); });
        // Covers steps such as those from the arrow and page keys. Qt emits this signal after
        // moving `sliderPosition` but before updating `value`, so reading `value` here would store
        // the previous step. `SliderMove` is left out because drags are already written through
        // `sliderMoved`.
        connect(strengthSlider_, &QSlider::actionTriggered, this, [this](int action) {
            if (action != QAbstractSlider::SliderMove) {
                writeStrength(strengthSlider_->sliderPosition());
            }
        });
    }

    // Each callback maps the segment index through the same case table as `caseIndex` and starts
    // from the preferences stored at that moment, so one picker does not undo another's choice.
    // The option texts must match the table in number and order, as the index is not checked here.
    if (themePicker_) {
        themePicker_->setOnPick([this](int index) {
            appState_.replaceAppearancePreferences(
                Model::withPalette(appState_.appearancePreferences(), EnumCases<TarrowChromePalette>::values[index]));
        });
    }
    if (surfacePicker_) {
        surfacePicker_->setOnPick([this](int index) {
            appState_.replaceAppearancePreferences(
                Model::withSurface(appState_.appearancePreferences(), EnumCases<TarrowSurfaceStyle>::values[index]));
        });
    }
    if (layoutPicker_) {
        layoutPicker_->setOnPick([this](int index) {
            appState_.replaceAppearancePreferences(Model::withPresentation(
                appState_.appearancePreferences(), EnumCases<TarrowPresentation>::values[index]));
        });
    }

    // Observers hear of a change before the state holds it: render on the next turn.
    subscriptions_.push_back(
        appState_.appearancePreferencesPublisher().sink([this](const auto&) { scheduleRender(); }));
    // The system's appearance and the environment can change while the preferences stay the same,
    // so they need sources of their own. All three go through `scheduleRender`, which merges them.
    subscriptions_.push_back(
        TarrowSystemAppearance::shared().changes().sink([this](const auto&) { scheduleRender(); }));
    new TarrowEnvironmentObserver(this, [this](const TarrowEnvironmentValues&) { scheduleRender(); });
    // Called directly, not queued, so selections, captions and visibility are already right when
    // the constructor returns.
    render();
}

TarrowAppearanceSettingsSection::~TarrowAppearanceSettingsSection() = default;

std::vector<QWidget*> TarrowAppearanceSettingsSection::visibleBlocks() const
{
    std::vector<QWidget*> shown;
    for (QWidget* block : {themeBlock_, surfaceBlock_, layoutBlock_, accentBlock_, strengthBlock_}) {
        // `isHidden` reports the block's own flag, whereas `isVisible` would also be false while
        // the window is not yet shown. The list is therefore correct before the first show.
        if (block && !block->isHidden()) {
            shown.push_back(block);
        }
    }
    return shown;
}

void TarrowAppearanceSettingsSection::scheduleRender()
{
    // Several changes in one turn give one render: the first sets the flag and queues the call,
    // the others find the flag set. With `this` as the context, Qt drops the queued call if the
    // section is destroyed first.
    if (!renderPending_) {
        renderPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { render(); }, Qt::QueuedConnection);
    }
}

void TarrowAppearanceSettingsSection::render()
{
    // Cleared before any work, so a change arriving during this render queues another one. A
    // direct call does not cancel a queued one, which then simply renders again.
    renderPending_ = false;
    const TarrowAppearancePreferences& preferences = appState_.appearancePreferences();
    const std::vector<Model::Block> blocks = Model::blocks(configuration_.hiddenItems, preferences);
    const auto shows = [&blocks](Model::Block block) { return std::ranges::find(blocks, block) != blocks.end(); };
    // The null check covers blocks that were never built. The hidden items stay as they were at
    // construction, so in practice the strength block is the one that comes and goes, with the
    // surface style.
    const auto showBlock = [&shows](QWidget* block, Model::Block kind) {
        if (block) {
            block->setVisible(shows(kind));
        }
    };
    showBlock(themeBlock_, Model::Block::theme);
    showBlock(surfaceBlock_, Model::Block::surface);
    showBlock(layoutBlock_, Model::Block::layout);
    showBlock(accentBlock_, Model::Block::accent);
    showBlock(strengthBlock_, Model::Block::strength);

    if (themePicker_) {
        // `setSelectedIndex` does not call the pick callback, so showing a stored value writes
        // nothing back.
        themePicker_->setSelectedIndex(caseIndex(preferences.chromePalette));
    }
    if (surfacePicker_) {
        surfacePicker_->setSelectedIndex(caseIndex(preferences.surfaceStyle));
        // The caption is created together with its picker, so the picker's null check covers both.
        surfaceCaption_->setText(Model::surfaceDescription(preferences.surfaceStyle));
    }
    if (layoutPicker_) {
        layoutPicker_->setSelectedIndex(caseIndex(preferences.presentation));
        layoutCaption_->setText(Model::presentationDescription(preferences.presentation));
    }
    // Runs even while the block is hidden under a solid surface, so the title and position are
    // current when it reappears.
    if (strengthSlider_) {
        const QString strengthLabel = Model::strengthLabel(preferences.surfaceStyle);
        strengthTitle_->setText(strengthLabel);
        strengthSlider_->setAccessibleName(strengthLabel);
        const int sliderValue = Model::sliderValueForStrength(preferences.backdropStrength);
        // During a drag the handle belongs to the person, and moving it to a stored value that
        // lags behind would make it jump. A stored 0.2 is shown at step 0 but stays 0.2, because
        // nothing is written here.
        if (!strengthSlider_->isSliderDown() && strengthSlider_->value() != sliderValue) {
            const QSignalBlocker quiet(strengthSlider_);
            strengthSlider_->setValue(sliderValue);
        }
    }
    for (SettingsAccentSwatch* swatch : swatches_) {
        swatch->setSelected(swatch->preset() == preferences.accentPreset);
        // Requests a repaint even for a swatch whose selection is unchanged, as this render may
        // stem from a change of theme.
        swatch->update();
    }
    applyStyle();
}

void TarrowAppearanceSettingsSection::applyStyle()
{
    const TarrowEnvironmentValues values = environment();
    const QFont titleFont = values.typography.settingsFieldLabel.font(values.fontDesign);
    const QFont captionFont = values.typography.settingsCaption.font(values.fontDesign);
    const auto style = [](QLabel* label, const QFont& font, const QColor& color) {
        // The font and palette are set only when they differ, so the frequent renders during a
        // slider drag cause no needless font or palette changes on the labels.
        if (label->font() != font) {
            label->setFont(font);
        }
        QPalette palette = label->palette();
        if (palette.color(QPalette::WindowText) != color) {
            palette.setColor(QPalette::WindowText, color);
            label->setPalette(palette);
        }
    };
    for (QLabel* label : titles_) {
        style(label, titleFont, values.theme.secondaryLabel);
    }
    for (QLabel* label : captions_) {
        style(label, captionFont, values.theme.tertiaryLabel);
    }
}

void TarrowAppearanceSettingsSection::writeStrength(int sliderValue)
{
    // Shared by drags and key steps. Step 250 becomes 0.35 + 0.25 * 0.65 = 0.5125; slider results
    // lie within 0.35 to 1.0, so the clamp in `withStrength` leaves them alone.
    appState_.replaceAppearancePreferences(
        Model::withStrength(appState_.appearancePreferences(), Model::strengthForSliderValue(sliderValue)));
}
