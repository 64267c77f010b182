#pragma once

#include "TarrowKit/App/Views/Settings/SettingsShortcutRowModel.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "TarrowKit/System/TarrowHotkeyRecorder.h"

#include <QRectF>

class AppState;
class TarrowShortcutRecorder;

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

    TarrowHotkeyRecorder& recorder();
    TarrowShortcutRecorder* recordButton() const { return button_; }
    // The line under the title: the recorder's refusal, the global shortcut's failure, or the prompt.
    SettingsShortcutRowModel::Subtitle subtitle() const;
    Layout layout(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    AppState& appState_;
    TarrowShortcutRecorder* button_;
};
