#pragma once

#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderStyle.h"

#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QWidget;
class TarrowFrameClock;

// The setup window's look of the shortcut recorder: a wide rounded panel, at least 104 points
// high, showing the shortcut as key caps over "Click to change", or a pulsing keyboard symbol
// and "Press a shortcut" over "Esc to cancel" in the accent while recording. Hover brightens
// the idle panel; both ease with the setup's feedback motion. A screen reader hears "Global
// shortcut, " and the keys, or "Recording global shortcut".
class OnboardingHotkeyRecorderStyle final : public TarrowShortcutRecorderStyle {
public:
    static constexpr int buttonMinimumHeight = 104;

    explicit OnboardingHotkeyRecorderStyle(TarrowFrameClock& frameClock);
    ~OnboardingHotkeyRecorderStyle() override;

    void build(TarrowShortcutRecorder& button) override;
    void present(TarrowShortcutRecorder& button, const TarrowShortcutRecorderState& state) override;
    QSize sizeHint(const TarrowShortcutRecorder& button) const override;
    void paint(QPainter& painter, const TarrowShortcutRecorder& button) const override;
    QString accessibleName(const TarrowShortcutRecorder& button,
                           const TarrowShortcutRecorderState& state) const override;
    QString accessibleDescription() const override;

    // The caps shown now (none while recording).
    const std::vector<std::string>& shownKeys() const { return shownKeys_; }
    QString hint() const;

private:
    TarrowFrameClock& frameClock_;
    std::optional<TarrowAnimatedValue<double>> recording_;
    QWidget* keys_ = nullptr;
    QHBoxLayout* keysLayout_ = nullptr;
    QWidget* prompt_ = nullptr;
    QLabel* hint_ = nullptr;
    std::vector<std::string> shownKeys_;
};
