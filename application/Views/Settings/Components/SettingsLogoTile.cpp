/*
 * Paints a rounded, filled square of fixed size behind a logo, which the layout makes a child of
 * the tile and centres.
 */
#include "Views/Settings/Components/SettingsLogoTile.h"

#include "TarrowKit/TarrowPainting.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QHBoxLayout>
#include <QPainter>

SettingsLogoTile::SettingsLogoTile(QWidget* logo, QWidget* parent, int tileEdge, double tileCornerRadius)
    : QWidget(parent), cornerRadius_(tileCornerRadius)
{
    setFixedSize(tileEdge, tileEdge);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logo, 0, Qt::AlignCenter);
}

void SettingsLogoTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is resolved against the palette on each paint, so a repaint picks up a changed
    // theme.
    painter.fillPath(tarrowRoundedRect(QRectF(rect()), cornerRadius_),
                     OrvaneSystemColors::controlFill().resolved(palette()));
}
