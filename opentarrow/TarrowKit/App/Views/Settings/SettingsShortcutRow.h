#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "TarrowKit/System/TarrowHotkeyRecorder.h"

#include <QRectF>

#include <memory>
#include <vector>

class AppState;
class ShortcutRecordButton;

// The global shortcut's settings row: a keyboard icon, "Show" and the host's name over a line
// that prompts or warns, and a button showing the shortcut's key caps that records a new one
// when clicked ("Listening…" meanwhile). Leaving the row (hiding it) ends a recording.
// Main thread only; the state outlives the row.
class SettingsShortcutRow final : public TarrowEnvironmentView {
public:
    struct Layout {
        QRectF icon;
        QRectF title;
        QRectF subtitle;
        QRectF button;
        double height = 0;
    };

    explicit SettingsShortcutRow(AppState& appState, QWidget* parent = nullptr,
                                 TarrowKeyDownMonitoring& monitoring = TarrowKeyDownMonitoring::installed());
    ~SettingsShortcutRow() override;

    TarrowHotkeyRecorder& recorder() { return recorder_; }
    QWidget* recordButton() const;
    Layout layout(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    AppState& appState_;
    TarrowHotkeyRecorder recorder_;
    ShortcutRecordButton* button_;
    std::vector<Subscription> subscriptions_;
    bool refreshPending_ = false;
};
