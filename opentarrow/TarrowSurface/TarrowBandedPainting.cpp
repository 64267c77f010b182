/*
 * Splits one drawing into horizontal strips by replaying the same callback, so the callback must
 * draw the same picture at every run.
 */
#include "TarrowSurface/TarrowBandedPainting.h"

#include <algorithm>

void TarrowBandedPainting::paint(QPainter& painter, const QRectF& area, const std::function<void()>& draw)
{
    const QTransform toDevice = painter.deviceTransform();
    const QRect device = toDevice.mapRect(area).toAlignedRect();
    if (toDevice.type() > QTransform::TxScale || device.height() <= bandRows) {
        draw();
        return;
    }
    const QTransform fromDevice = toDevice.inverted();
    for (int top = device.top(); top <= device.bottom(); top += bandRows) {
        // QRect::bottom() is the last row itself, hence the + 1: 40 rows from 0 give bands of 16,
        // 16 and 8.
        const QRectF band(device.left(), top, device.width(), std::min(bandRows, device.bottom() + 1 - top));
        painter.save();
        painter.setClipRect(fromDevice.mapRect(band), Qt::IntersectClip);
        draw();
        painter.restore();
    }
}
