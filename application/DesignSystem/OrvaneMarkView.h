#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QWidget>

// Orvane's mark, "MenuGlyph" (wider than tall, 1.15625 : 1), drawn in one colour: the given size
// in points is its height, its width 1.15625 times that; its inner lines stay transparent. The
// panel's top bar and the tray icon use it.
class OrvaneMarkView final : public QWidget {
public:
    static constexpr double aspectRatio = 1.15625;

    OrvaneMarkView(double size, const QColor& color, QWidget* parent = nullptr);

    // The mark as a template, its whole `pixels` area filled: black where the mark covers,
    // transparent elsewhere and in its inner lines; only the alpha counts.
    static QImage templateImage(QSize pixels);
    // The same at a size that scales down cleanly, proportions kept (1.15625 : 1).
    static constexpr QSize templateIconPixels{148, 128};
    static QIcon templateIcon();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QColor color_;
};
