#include "PanelDemo.h"
#include "RootScreenshot.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QProcess>

#include <cstdlib>
#include <string>

// Screenshots of the whole screen with the panel over ordinary windows, under the window
// manager (and compositor) that tests/support/with-x-session.sh started; they are saved to
// build/…/screenshots/ as <window manager>[-composited]-<state>.png.

namespace {

std::string setupName()
{
    const char* wm = std::getenv("WINDOW_MANAGER");
    const char* compositor = std::getenv("COMPOSITOR");
    return std::string(wm ? wm : "openbox") + (compositor && std::string(compositor) == "true" ? "-composited" : "");
}

void panelSave(const QImage& image, const std::string& state)
{
    const QString folder = QString::fromUtf8(PANEL_SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    image.save(folder + "/" + QString::fromStdString(setupName() + "-" + state) + ".png");
}

bool isBlack(const QImage& image, QPoint point)
{
    const QColor color = image.pixelColor(point);
    return color.red() < 40 && color.green() < 40 && color.blue() < 40;
}

// The screen once it has stopped changing (a busy machine or a compositor may lag behind the
// panel): two screenshots a moment apart that agree.
QImage settledScreenshot()
{
    QImage last = rootScreenshot();
    for (int attempt = 0; attempt < 40; ++attempt) {
        PanelDemo::wait(250);
        QImage next = rootScreenshot();
        if (next == last) {
            return next;
        }
        last = std::move(next);
    }
    return last;
}

// An xterm with a blue background and some text, at an X geometry.
class Xterm {
public:
    Xterm(const QString& title, const QString& geometry)
    {
        process_.start("xterm", {"-T", title, "-bg", "#3060c0", "-fg", "white", "-geometry", geometry, "-e", "sh", "-c",
                                 "ls -l /usr/bin | head -60; exec sleep 600"});
        title_ = title;
    }
    ~Xterm()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool isShown() const
    {
        QProcess search;
        search.start("xdotool", {"search", "--onlyvisible", "--name", title_});
        search.waitForFinished(5000);
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

private:
    QProcess process_;
    QString title_;
};

// The chrome's corners: where the pill or card is rounded, the pixel one in from the corner
// of its frame lies outside it and shows what is below.
void expectRoundedOver(const QImage& image, const QRect& frame, const char* what, bool edgeIsBackdrop = true)
{
    for (const QPoint corner : {frame.topLeft() + QPoint(1, 1), frame.topRight() + QPoint(-1, 1),
                                frame.bottomLeft() + QPoint(1, -1), frame.bottomRight() + QPoint(-1, -1)}) {
        EXPECT_FALSE(isBlack(image, corner))
            << what << ": black in the clear corner at " << corner.x() << "," << corner.y();
    }
    // The backdrop between the content and the straight part of the leading edge.
    const QPoint edge(frame.left() + 3, frame.center().y());
    EXPECT_EQ(isBlack(image, edge), edgeIsBackdrop) << what << ": not drawn at its place";
}

} // namespace

// Floating form on a 1280 × 800 screen without a top bar: the compact pill 112 × 24 with
// radius 12 at (584, 32); the expanded chrome 416 wide with radius 20, the card 512 × 76
// with radius 15 hanging 6 below it.
TEST(PanelScreenshots, RoundedChromeAndCardOverOrdinaryWindows)
{
    PanelDemo demo(PanelDemo::Options{.notch = false, .accessory = true});
    const Xterm behind("behind", "100x30+350+0");
    const Xterm beside("beside", "40x12+980+60");
    ASSERT_TRUE(waitUntil([&] { return behind.isShown() && beside.isShown(); })) << "the xterms did not appear";

    demo.show(TarrowState::compact);
    QImage image = settledScreenshot();
    ASSERT_FALSE(image.isNull());
    panelSave(image, "compact");
    expectRoundedOver(image, QRect(584, 32, 112, 24), "compact pill");

    demo.tarrow().playFeedback(TarrowFeedback::shimmer, QColor(90, 200, 250), 2.0, false);
    PanelDemo::wait(700);
    image = rootScreenshot();
    panelSave(image, "feedback");
    // The play lights the pill's edge.
    expectRoundedOver(image, QRect(584, 32, 112, 24), "compact pill with feedback", false);

    demo.show(TarrowState::expanded);
    image = settledScreenshot();
    panelSave(image, "accessory");
    const int chromeBottom = 32 + demo.tarrow().content().expanded->sizeHint().height() + 8;
    expectRoundedOver(image, QRect(432, 32, 416, chromeBottom - 32), "expanded chrome");
    const QRect card(384, chromeBottom + 6, 512, 76);
    expectRoundedOver(image, card, "accessory card");
    EXPECT_FALSE(isBlack(image, QPoint(640, chromeBottom + 3))) << "the gap between chrome and card is black";
}
