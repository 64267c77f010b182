#pragma once

#include "TarrowKit/App/Views/Shared/TarrowShortcutRecorderStyle.h"

#include <string>
#include <vector>

class QHBoxLayout;
class QWidget;

// The built-in settings' look of the shortcut recorder: the shortcut's key caps, or
// "Listening…" in an accent-outlined capsule while recording. Its spoken name is the row's.
class ShortcutRowRecorderStyle final : public TarrowShortcutRecorderStyle {
public:
    void build(TarrowShortcutRecorder& button) override;
    void present(TarrowShortcutRecorder& button, const TarrowShortcutRecorderState& state) override;
    void layOut(TarrowShortcutRecorder& button) override;
    QSize sizeHint(const TarrowShortcutRecorder& button) const override;
    void paint(QPainter& painter, const TarrowShortcutRecorder& button) const override;
    std::optional<QPainterPath> focusOutline(const TarrowShortcutRecorder& button) const override;
    QString accessibleName(const TarrowShortcutRecorder& button,
                           const TarrowShortcutRecorderState& state) const override;
    QString accessibleDescription() const override;

private:
    QWidget* caps_ = nullptr;
    QHBoxLayout* capsLayout_ = nullptr;
    std::vector<std::string> symbols_;
};
