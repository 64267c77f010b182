#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/System/TarrowHotkeyRecorder.h"
#include "Views/Components/RenderOncePerTurn.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class AppState;
class QLabel;
class QPushButton;
class SettingsSymbolLabel;
struct HotkeyRegistrationFailure;
struct TarrowHotkey;

// The Shortcuts page's row of the shortcut that shows the panel: "Show Orvane" over a prompt,
// and a button showing the shortcut ("Ctrl+Alt+Space") that starts and stops a recording
// ("Recording…" meanwhile). Under them, the recorder's last refusal, else the shortcut's
// registration failure. Hiding the row (another page, the window closed) ends a recording.
class SettingsHotkeyRecorder : public QWidget {
public:
    static constexpr int buttonMinimumWidth = 118;

    explicit SettingsHotkeyRecorder(AppState& appState, QWidget* parent = nullptr,
                                    TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());
    ~SettingsHotkeyRecorder() override;

    static std::string subtitle(bool isRecording);
    static std::string buttonText(bool isRecording, const TarrowHotkey& hotkey);
    // The recorder's message first, then the registration failure's; none without either.
    static std::optional<std::string> message(const std::optional<std::string>& feedbackMessage,
                                              const std::optional<HotkeyRegistrationFailure>& failure);

    TarrowHotkeyRecorder& recorder() { return recorder_; }
    QPushButton* button() const { return button_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // Hidden while there is no message.
    SettingsSymbolLabel* messageLabel() const { return message_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    AppState& appState_;
    TarrowHotkeyRecorder recorder_;
    QLabel* subtitle_;
    QPushButton* button_;
    SettingsSymbolLabel* message_;
    RenderOncePerTurn renderer_;
    std::vector<Subscription> subscriptions_;
};
