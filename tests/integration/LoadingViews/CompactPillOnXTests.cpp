// The application's compact pill (its glyph and the thinking indicator, in the shell's compact
// hosts) in the real panel window on a private X server with openbox, read back from the X
// server: every row the two views draw shows, and a collapse from the expanded panel paints
// nothing behind them that the settled pill does not show.
#include "OrvaneCompactPill.h"
#include "PanelDemo.h"
#include "VisibleView.h"

#include "DesignSystem/Loading/ThinkingIndicator.h"
#include "TarrowAnimation/TarrowMotionPreference.h"
#include "Views/Components/CompactOrvaneGlyph.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

QRect screenAreaOf(const QWidget& view)
{
    return QRect(view.mapToGlobal(QPoint(0, 0)), view.size());
}

// An area of the screen as the X server holds the panel window's pixels there (the demo's
// desktop window may lie above the panel in the root window's image).
QImage panelPixels(const QWidget& inPanel, const QRect& area)
{
    const QWidget* panel = inPanel.window();
    const QPoint origin = area.topLeft() - panel->geometry().topLeft();
    return panel->screen()
        ->grabWindow(panel->winId(), origin.x(), origin.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the view draws by itself, on nothing.
QImage drawnAlone(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int difference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The rows in which the view draws clearly but the screen shows only what lies behind it.
std::vector<int> rowsDrawnButNotShown(const QImage& alone, const QImage& shown)
{
    // Behind the view: the screen where the view leaves its pixels untouched.
    std::vector<QRgb> behind;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            if (qAlpha(alone.pixel(x, y)) == 0) {
                behind.push_back(shown.pixel(x, y));
            }
        }
    }
    const QRgb background = behind.empty() ? qRgb(0, 0, 0) : behind[behind.size() / 2];
    std::vector<int> missing;
    for (int y = 0; y < alone.height(); ++y) {
        bool drawn = false;
        bool seen = false;
        for (int x = 0; x < alone.width(); ++x) {
            if (qAlpha(alone.pixel(x, y)) >= 160) {
                drawn = true;
                seen = seen || difference(shown.pixel(x, y), background) > 48;
            }
        }
        if (drawn && !seen) {
            missing.push_back(y);
        }
    }
    return missing;
}

double meanBrightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += qGray(image.pixel(x, y));
        }
    }
    return area.isEmpty() ? 0 : sum / (area.width() * area.height());
}

void save(const QImage& image, const QString& name)
{
    QDir().mkpath(LOADING_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("LOADING_SCREENSHOT_SUFFIX");
    EXPECT_TRUE(image.save(QString(LOADING_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}

// An expanded area that draws nothing of its own, so that a collapse shows only the chrome and
// the compact views.
class EmptyExpandedArea final : public QWidget {
public:
    QSize sizeHint() const override { return {360, 80}; }
};

TEST(CompactPillOnX, TheGlyphAndTheIndicatorShowEveryRowTheyDraw)
{
    // A still indicator: its frame alone and on the screen are the same.
    TarrowMotionPreference::shared().setReduceMotion(true);
    OrvaneCompactPill pill;
    PanelDemo demo(pill.options());
    demo.show(TarrowState::compact);
    auto* glyph = visibleView<CompactOrvaneGlyph>();
    auto* indicator = visibleView<ThinkingIndicator>();
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(indicator, nullptr);

    const QRect pillArea = screenAreaOf(*glyph).united(screenAreaOf(*indicator)).adjusted(-24, -12, 24, 12);
    const QImage shot = panelPixels(*glyph, pillArea);
    ASSERT_FALSE(shot.isNull());
    save(shot.scaled(shot.size() * 6, Qt::IgnoreAspectRatio, Qt::FastTransformation), "compact-pill-working");
    for (QWidget* view : std::vector<QWidget*>{glyph, indicator}) {
        SCOPED_TRACE(view == glyph ? "the glyph" : "the indicator");
        const QImage alone = drawnAlone(*view);
        EXPECT_EQ(rowsDrawnButNotShown(alone, shot.copy(screenAreaOf(*view).translated(-pillArea.topLeft()))),
                  std::vector<int>{})
            << "at " << screenAreaOf(*view).y() << " on the screen, " << view->height() << " high";
    }
    TarrowMotionPreference::shared().setReduceMotion(false);
}

TEST(CompactPillOnX, ACollapsePaintsNothingBehindTheGlyphOrTheIndicator)
{
    OrvaneCompactPill pill;
    PanelDemo::Options options = pill.options();
    options.expanded = [](TarrowFrameClock&) { return std::make_unique<EmptyExpandedArea>(); };
    PanelDemo demo(options);
    demo.show(TarrowState::compact);
    auto* glyph = visibleView<CompactOrvaneGlyph>();
    auto* indicator = visibleView<ThinkingIndicator>();
    ASSERT_NE(glyph, nullptr);
    ASSERT_NE(indicator, nullptr);
    const QRect views[] = {screenAreaOf(*glyph), screenAreaOf(*indicator)};
    const QRect area = views[0].united(views[1]).adjusted(-8, -8, 8, 8);
    const auto local = [&](const QRect& view) { return view.translated(-area.topLeft()); };

    // The settled pill, over some frames of the wave.
    double settled[2] = {0, 0};
    for (int frame = 0; frame < 12; ++frame) {
        PanelDemo::wait(25);
        const QImage shot = panelPixels(*glyph, area);
        ASSERT_FALSE(shot.isNull());
        for (int index = 0; index < 2; ++index) {
            settled[index] = std::max(settled[index], meanBrightness(shot, local(views[index])));
        }
    }

    demo.show(TarrowState::expanded);
    demo.tarrow().compact(std::nullopt);
    std::vector<QImage> frames;
    double brightest[2] = {0, 0};
    std::size_t worst = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        frames.push_back(panelPixels(*glyph, area));
        for (int index = 0; index < 2; ++index) {
            const double brightness = meanBrightness(frames.back(), local(views[index]));
            if (brightness > brightest[index]) {
                brightest[index] = brightness;
                worst = frames.size() - 1;
            }
        }
    }
    ASSERT_GT(frames.size(), 20u) << "frames read during the collapse";

    // Every tenth frame in a column, the brightest one last.
    std::vector<QImage> strip;
    for (std::size_t index = 0; index < frames.size(); index += std::max<std::size_t>(1, frames.size() / 10)) {
        strip.push_back(frames[index]);
    }
    strip.push_back(frames[worst]);
    QImage column(area.width() * 4, area.height() * 4 * static_cast<int>(strip.size()), QImage::Format_RGB32);
    {
        QPainter painter(&column);
        for (std::size_t index = 0; index < strip.size(); ++index) {
            painter.drawImage(
                QRect(0, static_cast<int>(index) * area.height() * 4, area.width() * 4, area.height() * 4),
                strip[index]);
        }
    }
    save(column, "compact-pill-collapse-frames");

    // Entering views fade, blur and unfold from a snapshot of themselves: none of that brightens
    // their square beyond what they show once settled.
    EXPECT_LE(brightest[0], settled[0] + 12) << "behind the glyph; settled " << settled[0];
    EXPECT_LE(brightest[1], settled[1] + 12) << "behind the indicator; settled " << settled[1];
}

} // namespace
