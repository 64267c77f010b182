#pragma once

#include <QLayout>

#include <vector>

// Lays its items out left to right at their size hints, `spacing` apart, and wraps onto a new
// row, `spacing` below, whenever the next item would not fit; rows hug the leading edge.
class SettingsFlowLayout final : public QLayout {
public:
    explicit SettingsFlowLayout(int spacing, QWidget* parent = nullptr);
    ~SettingsFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (when `apply`) and returns the height they take.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
};
