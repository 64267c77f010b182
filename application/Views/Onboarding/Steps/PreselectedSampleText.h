#pragma once

#include <QTextEdit>

// The sentence of the try-it step: read-only but selectable, without a frame or background of
// its own, starting exactly at its box's edge, at least 36 points high and as high as its lines
// need (the desktop's font may wrap it onto a third line). A turn after it is shown in a window it selects
// all of itself and takes the keyboard focus, so Ctrl+C copies it at once. The selection is
// drawn in the accent, also while the window is inactive.
class PreselectedSampleText final : public QTextEdit {
public:
    explicit PreselectedSampleText(const QString& text, QWidget* parent = nullptr);

    static constexpr int minimumTextHeight = 36;

    bool isAllSelected() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
