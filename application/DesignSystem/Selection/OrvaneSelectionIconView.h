#pragma once

#include "DesignSystem/Selection/OrvaneSelectionIcon.h"

#include <QWidget>

class QPainter;

// Draws a selection icon in a square of `size` points, centred, in the widget's foreground
// (WindowText) colour: it sets no colour of its own. A symbol is drawn at semibold weight; an
// asset is the application's image ":/assets/<name>.svg" used as a mask, scaled to fit with
// its aspect ratio kept. An asset the application lacks is drawn as a like glyph.
class OrvaneSelectionIconView : public QWidget {
public:
    OrvaneSelectionIconView(OrvaneSelectionIcon icon, double size, QWidget* parent = nullptr);

    const OrvaneSelectionIcon& icon() const { return icon_; }
    void setIcon(OrvaneSelectionIcon icon);

    QSize sizeHint() const override;

    // The one drawing rule, for delegates and triggers that paint rows themselves.
    static void paint(QPainter& painter, const OrvaneSelectionIcon& icon, const QRectF& square, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OrvaneSelectionIcon icon_;
    double size_;
};
