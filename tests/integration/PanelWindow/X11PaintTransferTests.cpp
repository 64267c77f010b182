#include "linux/x11/X11PaintTransfer.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

// Paints bands of colour and remembers what it was asked to paint since the test last looked.
class BandedWidget final : public QWidget {
public:
    explicit BandedWidget(QPoint place)
    {
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(QRect(place, QSize(360, 240)));
    }

    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted += event->region();
        QPainter painter(this);
        for (int band = 0; band < 6; ++band) {
            painter.fillRect(0, band * 40, width(), 40, QColor::fromHsv(band * 60, 200, 220));
        }
        painter.fillRect(30, 30, 80, 80, Qt::black);
    }
};

QImage onScreen(const QWidget& widget)
{
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A window painted once flushes a narrow area, which has Qt keep a buffer for it; releasing the
// paint buffers gives each window a new backing store without changing what anyone sees.
TEST(X11PaintTransfer, WindowsGetNewBackingStoresAndShowTheSamePixels)
{
    BandedWidget visible(QPoint(40, 40));
    BandedWidget hidden(QPoint(440, 40));
    visible.show();
    hidden.show();
    ASSERT_TRUE(waitUntil([&] { return !visible.painted.isEmpty() && !hidden.painted.isEmpty(); }));
    visible.painted = QRegion();
    visible.update(QRect(10, 10, 200, 150));
    ASSERT_TRUE(waitUntil([&] { return !visible.painted.isEmpty(); }));
    hidden.hide();
    ASSERT_TRUE(
        waitUntil([&] { return onScreen(visible) == visible.grab().toImage().convertToFormat(QImage::Format_RGB32); }));
    const QImage before = onScreen(visible);
    const QBackingStore* visibleStore = visible.backingStore();
    const QBackingStore* hiddenStore = hidden.backingStore();
    visible.painted = QRegion();
    hidden.painted = QRegion();

    releasePaintTransferBuffers();

    EXPECT_NE(visible.backingStore(), visibleStore);
    EXPECT_NE(hidden.backingStore(), hiddenStore);
    ASSERT_TRUE(waitUntil([&] { return visible.painted == QRegion(visible.rect()); }))
        << "the visible window was not painted whole into its new backing store";
    EXPECT_EQ(onScreen(visible), before);
    EXPECT_TRUE(hidden.painted.isEmpty()) << "a hidden window was painted";

    hidden.show();
    ASSERT_TRUE(waitUntil([&] { return hidden.painted == QRegion(hidden.rect()); }));
    ASSERT_TRUE(waitUntil([&] { return onScreen(hidden) == before; }))
        << "the hidden window did not show its content again";
}
