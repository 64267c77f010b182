/*
 * Paints the same scenes through TarrowBandedPainting::paint and directly with the painter, and
 * requires the two images to be equal at pixel ratios 1 and 2. Each scene sets up its own clip,
 * opacity or transform and then draws with or without bands, so the painter's state has to survive
 * the banding. A second test repeats a clipped, faded and scaled frame and reads the thread switch
 * counts before and after it: no pooled thread of Qt may have woken up.
 */
#include "TarrowSurface/TarrowBandedPainting.h"

#include "PooledThreads.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>

#include <functional>

namespace {

// A picture with detail in every pixel, so that any change of sampling or blending shows.
QImage patterned(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = 96 + (x * 5 + y * 11) % 160;
            // Alpha runs from 96 to 255 (96 + 0 to 96 + 159), so every pixel covers something and
            // most let the background through. setPixel stores the value as given, so the colour
            // has to be premultiplied to suit the image's format.
            image.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, alpha)));
        }
    }
    return image;
}

// What `scene` paints on a 400 × 300 canvas of the given pixel ratio, with or without bands.
QImage painted(double ratio, bool banded, const std::function<void(QPainter&, bool)>& scene)
{
    QImage canvas(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, scenes draw in the same 400 × 300 coordinates whatever the pixel count:
    // at ratio 2 they land on 800 × 600 pixels.
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(QColor(20, 40, 60));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    scene(painter, banded);
    return canvas;
}

} // namespace

TEST(TarrowBandedPainting, LeavesEveryPixelAsOneDrawingWould)
{
    const QImage picture = patterned(QSize(330, 250));
    // The fractional corner keeps the picture off the pixel grid. At ratio 2 it falls on pixel
    // (63, 24.5), still half a pixel off vertically.
    const QRectF target(31.5, 12.25, 330, 250);
    const auto draw = [&](QPainter& painter, bool banded, const QRectF& area) {
        if (banded) {
            // The callback draws the whole picture and knows nothing of bands, so dividing the
            // area is entirely up to paint.
            TarrowBandedPainting::paint(painter, area, [&] { painter.drawImage(target, picture); });
        } else {
            painter.drawImage(target, picture);
        }
    };
    struct Case {
        const char* name;
        std::function<void(QPainter&, bool)> scene;
    };
    const Case cases[] = {
        {"a picture drawn as it is", [&](QPainter& painter, bool banded) { draw(painter, banded, target); }},
        {"scaled smoothly, faded, inside a rounded outline",
         [&](QPainter& painter, bool banded) {
             QPainterPath outline;
             outline.addRoundedRect(QRectF(20, 10, 360, 270), 24, 24);
             painter.setClipPath(outline);
             painter.setOpacity(0.6);
             painter.setRenderHint(QPainter::SmoothPixmapTransform);
             // The two translations make y = 12.25, the target's top, the fixed line of the
             // scaling: the bottom moves from 262.25 to 12.25 + 0.83 × 250 = 219.75.
             painter.translate(200, 12.25);
             painter.scale(1, 0.83);
             painter.translate(-200, -12.25);
             draw(painter, banded, target);
         }},
        {"an antialiased outline filled",
         [&](QPainter& painter, bool banded) {
             QPainterPath outline;
             outline.addRoundedRect(QRectF(20.5, 10.5, 359, 269.3), 30, 30);
             const auto fill = [&] { painter.fillPath(outline, QColor(250, 250, 250, 200)); };
             if (banded) {
                 TarrowBandedPainting::paint(painter, outline.boundingRect(), fill);
             } else {
                 fill();
             }
         }},
        {"rotated, drawn once",
         [&](QPainter& painter, bool banded) {
             // Turned by 3 degrees, the target's edges no longer run along pixel rows, and the
             // result must still equal the direct drawing.
             painter.rotate(3);
             draw(painter, banded, target);
         }},
    };
    for (const Case& scene : cases) {
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << scene.name << " at " << ratio << " pixels a point");
            EXPECT_EQ(painted(ratio, true, scene.scene), painted(ratio, false, scene.scene));
        }
    }
}

TEST(TarrowBandedPainting, HandsNoBandToQtsPooledThreads)
{
    // The panel's frame: a picture larger than the outline it is clipped to, at fractional
    // positions, so that the outline's antialiased edges and corners cut every row into pieces.
    QImage canvas(632, 370, QImage::Format_ARGB32_Premultiplied);
    const QImage picture = patterned(QSize(620, 330));
    const auto frame = [&](double step) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(16.3, 0, 600.4, 338.7 + step), 24, 24);
        painter.setClipPath(outline);
        painter.setOpacity(0.7);
        // Outline and picture grow at different rates, so each step scales the picture anew: at
        // step 1.85 the target is 335.55 high and the outline 340.55.
        const QRectF target(10.2, -5.5, 620, 330 + 3 * step);
        TarrowBandedPainting::paint(painter, target, [&] { painter.drawImage(target, picture); });
    };
    // A first frame gets one-time work out of the way. The pool must then be idle and its threads
    // asleep before the counts are read, or late switches from this frame would be counted against
    // the later ones.
    frame(0);
    QThreadPool::globalInstance()->waitForDone();
    PooledThreads::waitUntilAsleep();

    const auto before = PooledThreads::switches();
    for (int step = 1; step <= 5; ++step) {
        frame(step * 0.37);
    }
    EXPECT_EQ(PooledThreads::wakeUpsBetween(before, PooledThreads::switches()), 0);
}
