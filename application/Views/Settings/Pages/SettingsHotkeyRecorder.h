#pragma once

#include "TarrowKit/System/TarrowHotkeyRecorder.h"

#include <QWidget>

#include <optional>
#include <string>

class AppState;
class QAbstractButton;
class QLabel;
class SettingsSymbolLabel;
class TarrowShortcutRecorder;
struct HotkeyRegistrationFailure;
struct TarrowShortcutRecorderState;

// The Shortcuts page's row of the shortcut that shows the panel: "Show Orvane" over a prompt,
// and the recorder's button showing the shortcut ("Ctrl+Alt+Space") that starts and stops a
// recording ("Recording…" meanwhile). Under them, the recorder's last refusal, else the
// shortcut's registration failure. Hiding the row (another page, the window closed) ends a
// recording. While the desktop binds the shortcut (the desktop portal), the button shows the
// keys the desktop assigned and opens the desktop's own dialog where it has one.
class SettingsHotkeyRecorder : public QWidget {
public:
    explicit SettingsHotkeyRecorder(AppState& appState, QWidget* parent = nullptr,
                                    TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());
    ~SettingsHotkeyRecorder() override;

    static std::string subtitle(bool isRecording);
    // The prompt for the state: the one above while Orvane grabs the shortcut everywhere; where
    // the desktop keeps the keys, who changes them; where a Wayland desktop lets the grab work
    // only in X11 apps, the command to bind instead.
    static std::string subtitle(const TarrowShortcutRecorderState& state);
    // The recorder's message first, then the registration failure's; none without either.
    static std::optional<std::string> message(const std::optional<std::string>& feedbackMessage,
                                              const std::optional<HotkeyRegistrationFailure>& failure);

    TarrowHotkeyRecorder& recorder();
    QAbstractButton* button() const;
    QLabel* subtitleLabel() const { return subtitle_; }
    // Hidden while there is no message.
    SettingsSymbolLabel* messageLabel() const { return message_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render(const TarrowShortcutRecorderState& state);

    QLabel* subtitle_;
    TarrowShortcutRecorder* button_;
    SettingsSymbolLabel* message_;
};
