#pragma once

#include <QColor>
#include <QWidget>

// Orvane's mark, "MenuGlyph" (wider than tall, 1.15625 : 1), drawn in one colour and centred in a
// square of the given side in points; its inner lines stay transparent. The panel's top bar and
// the tray icon use it.
class OrvaneMarkView final : public QWidget {
public:
    static constexpr double aspectRatio = 1.15625;

    OrvaneMarkView(double size, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QColor color_;
};
