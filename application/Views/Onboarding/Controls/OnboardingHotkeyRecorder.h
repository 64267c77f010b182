#pragma once

#include "TarrowKit/System/TarrowHotkeyRecorder.h"

#include <QWidget>

#include <string>
#include <vector>

class AppState;
class OnboardingHotkeyRecorderStyle;
class OnboardingIconLabel;
class QAbstractButton;
class TarrowFrameClock;
class TarrowShortcutRecorder;
struct TarrowShortcutRecorderState;

// The setup's shortcut control: the recorder's button in the setup's look (key caps over
// "Click to change"; "Press a shortcut" over "Esc to cancel" while recording) and under it,
// whether the shortcut works: "Works from any app", or the registration failure in orange.
// Where the desktop binds the shortcut, the caps show the keys it assigned and the line says
// so; where a Wayland desktop lets the grab work only in X11 apps, the line names the command
// to bind instead. The refusals of the recorder are not shown here. Hiding it ends a recording.
class OnboardingHotkeyRecorder final : public QWidget {
public:
    OnboardingHotkeyRecorder(AppState& appState, TarrowFrameClock& frameClock, QWidget* parent = nullptr,
                             TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());
    ~OnboardingHotkeyRecorder() override;

    TarrowHotkeyRecorder& recorder();
    QAbstractButton* button() const;
    // The caps shown now (none while recording).
    std::vector<std::string> shownKeys() const;
    QString hint() const;
    OnboardingIconLabel* status() const { return status_; }
    // The line under the control while the shortcut has no registration failure.
    static std::string statusText(const TarrowShortcutRecorderState& state);

private:
    void render(const TarrowShortcutRecorderState& state);

    OnboardingHotkeyRecorderStyle* style_;
    TarrowShortcutRecorder* button_;
    OnboardingIconLabel* status_;
};
