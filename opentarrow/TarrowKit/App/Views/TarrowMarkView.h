#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <optional>

class QPainter;

// The panel's own brand mark: an arch over a round dot in one colour, in a square of `size`
// points with the arch stroked `strokeWidth` wide.
class TarrowMarkView final : public QWidget {
public:
    TarrowMarkView(double size, double strokeWidth, QColor color, QWidget* parent = nullptr);

    double markSize() const { return size_; }
    double strokeWidth() const { return strokeWidth_; }
    QColor color() const { return color_; }

    // Draws the mark in a `size` square centred in `bounds`.
    static void paint(QPainter& painter, const QRectF& bounds, double size, double strokeWidth, const QColor& color);
    // The mark at `size` points, stroke max(size × 7/96, 1), drawn at two pixels per point, as
    // a mask icon (the tray may colour it by its shape); none when nothing could be drawn.
    static std::optional<QIcon> makeTemplateImage(double size, const QColor& color);
    static double templateStrokeWidth(double size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    double strokeWidth_;
    QColor color_;
};
