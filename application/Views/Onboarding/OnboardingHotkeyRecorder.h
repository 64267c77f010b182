#pragma once

#include "Support/Subscription.h"
#include "TarrowAnimation/TarrowAnimatedValue.h"
#include "TarrowKit/System/TarrowHotkeyRecorder.h"
#include "Views/Components/RenderOncePerTurn.h"

#include <QAbstractButton>
#include <QWidget>

#include <string>
#include <vector>

class AppState;
class OnboardingIconLabel;
class QHBoxLayout;
class QLabel;
class TarrowFrameClock;

// The setup's shortcut control: a wide button showing the current shortcut as key caps over
// "Click to change"; a click starts recording ("Press a shortcut" over "Esc to cancel", in the
// accent) and a second click, Escape or an accepted shortcut ends it. Under it, whether the
// shortcut works: "Works from any app", or the registration failure in orange. The refusals of
// the recorder are not shown here. Hiding it ends a recording.
class OnboardingHotkeyRecorder final : public QWidget {
public:
    static constexpr int buttonMinimumHeight = 104;

    OnboardingHotkeyRecorder(AppState& appState, TarrowFrameClock& frameClock, QWidget* parent = nullptr,
                             TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());
    ~OnboardingHotkeyRecorder() override;

    TarrowHotkeyRecorder& recorder() { return recorder_; }
    QAbstractButton* button() const;
    // The caps shown now (none while recording).
    std::vector<std::string> shownKeys() const;
    QString hint() const;
    OnboardingIconLabel* status() const { return status_; }
    static QString accessibleLabel(bool isRecording, const std::vector<std::string>& displaySymbols);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    class Button;

    void render();

    AppState& appState_;
    TarrowHotkeyRecorder recorder_;
    Button* button_;
    OnboardingIconLabel* status_;
    RenderOncePerTurn renderer_;
    std::vector<Subscription> subscriptions_;
};
