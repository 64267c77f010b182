#pragma once

#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <QRectF>
#include <QStringList>

#include <functional>

// A row of equal segments, one of them selected, painted in the theme's colours. A click on a
// segment, or Left and Right while it has focus, picks one; `onPick` hears only those, never
// `setSelectedIndex`. Focus shows as an accent outline. Accessible as a group of radio buttons.
// Main thread only.
class TarrowSegmentedPicker final : public TarrowEnvironmentView {
public:
    static constexpr double controlHeight = 22;

    explicit TarrowSegmentedPicker(QStringList options, QWidget* parent = nullptr);

    const QStringList& options() const { return options_; }
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    void setOnPick(std::function<void(int index)> onPick) { onPick_ = std::move(onPick); }
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pick(int index);

    QStringList options_;
    int selected_ = -1;
    std::function<void(int)> onPick_;
};
