#pragma once

#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderStyle.h"

#include <QStyleOptionButton>

// The settings window's look of the shortcut recorder: a push button in the desktop's style,
// at least 118 points wide, showing the shortcut ("Ctrl+Alt+Space") in semibold, or a
// keyboard symbol and "Recording…" while recording. A screen reader hears it by its row,
// "Global shortcut", with what it shows as its value.
class SettingsHotkeyRecorderStyle final : public TarrowShortcutRecorderStyle {
public:
    static constexpr int buttonMinimumWidth = 118;

    void build(TarrowShortcutRecorder& button) override;
    void present(TarrowShortcutRecorder& button, const TarrowShortcutRecorderState& state) override;
    QSize sizeHint(const TarrowShortcutRecorder& button) const override;
    void paint(QPainter& painter, const TarrowShortcutRecorder& button) const override;
    std::optional<QPainterPath> focusOutline(const TarrowShortcutRecorder& button) const override;
    QString accessibleName(const TarrowShortcutRecorder& button,
                           const TarrowShortcutRecorderState& state) const override;
    QString accessibleValue(const TarrowShortcutRecorderState& state) const override;
    QString accessibleDescription() const override { return {}; }

private:
    QStyleOptionButton option(const TarrowShortcutRecorder& button) const;
};
