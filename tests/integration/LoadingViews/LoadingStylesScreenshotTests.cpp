#include "DesignSystem/Loading/OrvaneLoadingAnimation.h"
#include "DesignSystem/Loading/OrvaneLoadingIndicator.h"
#include "TarrowAnimation/TarrowFrameClock.h"

#include "linux/BootTimeClock.h"

#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr double times[] = {0, 0.125, 0.6};
constexpr int magnification = 4;

// One style's still frames at the three times, each drawn four times larger (at four device
// pixels per point, so glows and blurs are drawn at that scale) and at its real size below.
class StyleFrames final : public QWidget {
public:
    StyleFrames(OrvaneLoadingStyle style, const OrvaneLoadingPalette& palette) : style_(style), palette_(palette)
    {
        setFixedSize(3 * (20 * magnification + 4), 20 * magnification + 28);
    }

    OrvaneLoadingStyle style() const { return style_; }
    QRect largeCell(int index) const
    {
        return {index * (20 * magnification + 4), 0, 20 * magnification, 20 * magnification};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int index = 0; index < 3; ++index) {
            QImage frame(20 * magnification, 20 * magnification, QImage::Format_ARGB32_Premultiplied);
            frame.setDevicePixelRatio(magnification);
            frame.fill(Qt::transparent);
            {
                QPainter framePainter(&frame);
                OrvaneLoadingAnimation(style_, times[index], palette_).paint(framePainter, QRectF(0, 0, 20, 20));
            }
            const QRect cell = largeCell(index);
            painter.fillRect(cell, QColor(28, 28, 30));
            painter.drawImage(cell, frame);
            OrvaneLoadingAnimation(style_, times[index], palette_)
                .paint(painter, QRectF(cell.center().x() - 10, cell.bottom() + 6, 20, 20));
        }
    }

private:
    OrvaneLoadingStyle style_;
    OrvaneLoadingPalette palette_;
};

int inkIn(const QImage& image, const QRect& cell)
{
    const QRgb background = QColor(28, 28, 30).rgb();
    int ink = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            ink += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return ink;
}

TEST(LoadingStylesScreenshotTests, TwentyStylesAtThreeTimesAndALiveIndicator)
{
    BootTimeClock clock;
    TarrowFrameClock frameClock(clock);
    const OrvaneLoadingPalette palette = OrvaneLoadingPalette::fromAccent(QColor(10, 132, 255));
    QWidget window;
    window.setWindowTitle("Loading styles");
    window.setAutoFillBackground(true);
    QPalette windowPalette = window.palette();
    windowPalette.setColor(QPalette::Window, Qt::black);
    windowPalette.setColor(QPalette::WindowText, Qt::white);
    window.setPalette(windowPalette);
    auto* grid = new QGridLayout(&window);
    std::vector<StyleFrames*> styles;
    for (const OrvaneLoadingStyle style : allLoadingStyles()) {
        const int index = rawValue(style) - 1;
        auto* block = new QWidget;
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* title = new QLabel(QString::number(rawValue(style)));
        column->addWidget(title);
        styles.push_back(new StyleFrames(style, palette));
        column->addWidget(styles.back());
        grid->addWidget(block, index / 4, index % 4);
    }
    auto* live = new OrvaneLoadingIndicator(OrvaneLoadingStyle::starlightWave, QColor(10, 132, 255), "Summarizing",
                                            frameClock, &Date::now);
    grid->addWidget(live, 5, 0);
    window.move(10, 10);
    window.show();
    runEventLoopFor(800);

    const QImage screen = window.screen()->grabWindow(0).toImage();
    QDir().mkpath(LOADING_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("LOADING_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(LOADING_SCREENSHOT_FOLDER) + "/loading-styles" + suffix + ".png"));

    EXPECT_TRUE(live->isAnimating());
    for (StyleFrames* frames : styles) {
        const QImage shot = frames->grab().toImage();
        for (int index = 0; index < 3; ++index) {
            SCOPED_TRACE(testing::Message() << "style " << rawValue(frames->style()) << " at " << times[index]);
            if (frames->style() == OrvaneLoadingStyle::shootingStar && times[index] == 0) {
                EXPECT_EQ(inkIn(shot, frames->largeCell(index)), 0) << "the shooting star starts each cycle unseen";
            } else {
                EXPECT_GT(inkIn(shot, frames->largeCell(index)), 40) << "every frame draws something";
            }
        }
    }
    window.hide();
    QApplication::processEvents();
    EXPECT_FALSE(live->isAnimating());
}

} // namespace
