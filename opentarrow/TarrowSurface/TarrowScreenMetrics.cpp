/*
 * Derives the top bar's height and the frame the compact chrome sits around from a screen's
 * rectangles, the strip taking its height from menubarHeight().
 */
#include "TarrowSurface/TarrowScreenMetrics.h"

double TarrowScreenMetrics::menubarHeight(const TarrowScreen& screen)
{
    const QRectF frame(screen.frame);
    const QRectF visibleFrame(screen.visibleFrame);
    const double height = visibleFrame.top() - frame.top();
    return height > 0 ? height : fallbackMenubarHeight;
}

QRectF TarrowScreenMetrics::notchFrameWithMenubarAsBackup(const TarrowScreen& screen)
{
    const QRectF frame(screen.frame);
    if (screen.hasNotch()) {
        // What the two side areas leave: a 1512 wide frame with 656 on each side gives 200.
        const double notchWidth =
            frame.width() - screen.auxiliaryTopLeftArea->width() - screen.auxiliaryTopRightArea->width();
        return QRectF(frame.center().x() - notchWidth / 2, frame.top(), notchWidth, screen.topSafeAreaInset);
    }
    return QRectF(frame.center().x() - stripWidth / 2, frame.top(), stripWidth, menubarHeight(screen));
}
