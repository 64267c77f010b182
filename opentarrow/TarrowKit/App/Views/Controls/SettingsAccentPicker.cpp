#include "TarrowKit/App/Views/Controls/SettingsAccentPicker.h"

#include "TarrowKit/App/Views/Controls/SettingsAccentSwatch.h"

#include <QHBoxLayout>

SettingsAccentPicker::SettingsAccentPicker(std::function<TarrowAccentPreset()> read,
                                           std::function<void(TarrowAccentPreset)> write, TarrowFrameClock* frameClock,
                                           QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write))
{
    setAccessibleName(QStringLiteral("Accent color"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(swatchSpacing);
    for (const TarrowAccentPreset preset : EnumCases<TarrowAccentPreset>::values) {
        auto* swatch = new SettingsAccentSwatch(preset, SettingsAccentSwatch::Look::settingsWindow, this);
        swatch->setObjectName(
            QString::fromUtf8(rawValue(preset).data(), static_cast<qsizetype>(rawValue(preset).size())));
        if (frameClock) {
            swatch->easeOnFrameClock(*frameClock);
        }
        // The binding decides what shows: the row reads it again after the write.
        swatch->setAction([this, preset] {
            write_(preset);
            refresh();
        });
        swatches_.push_back(swatch);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    refresh();
}

void SettingsAccentPicker::refresh()
{
    const TarrowAccentPreset selected = read_();
    for (std::size_t index = 0; index < swatches_.size(); ++index) {
        swatches_[index]->setSelected(EnumCases<TarrowAccentPreset>::values[index] == selected, shown_);
    }
    shown_ = true;
}

SettingsAccentSwatch* SettingsAccentPicker::swatch(TarrowAccentPreset preset) const
{
    return swatches_[static_cast<std::size_t>(preset)];
}
