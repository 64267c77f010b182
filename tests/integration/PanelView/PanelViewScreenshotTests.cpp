#include "PanelDemo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>
#include <string>

namespace {

// The bounding box of the pixels that are not the white desktop within `area`.
std::optional<QRect> drawnArea(const QImage& image, QRect area)
{
    std::optional<QRect> box;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.red() < 200 || color.green() < 200 || color.blue() < 200) {
                box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

constexpr int tolerance = 2;

void expectNear(const QRect& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// The chrome measured on the image: its top and bottom from everything drawn, its sides from
// the row halfway down, where the notch form's walls stand `wallInset` inside its frame (its
// flares taper to nothing along the top edge).
void expectChrome(const QImage& image, const QRectF& expected, double wallInset)
{
    const auto drawn = drawnArea(image, QRect(0, 0, image.width(), 300));
    ASSERT_TRUE(drawn);
    EXPECT_NEAR(drawn->top(), expected.top(), tolerance);
    EXPECT_NEAR(drawn->height(), expected.height(), tolerance);
    const auto middle = drawnArea(image, QRect(0, qRound(expected.center().y()), image.width(), 1));
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->left(), expected.left() + wallInset, tolerance);
    EXPECT_NEAR(middle->width(), expected.width() - 2 * wallInset, tolerance);
}

void panelViewSave(const QImage& image, const std::string& name)
{
    const QString folder = QString::fromUtf8(PANEL_SCREENSHOT_FOLDER);
    QDir().mkpath(folder);
    image.save(folder + "/" + QString::fromStdString(name) + ".png");
}

// A list that asks to be as tall as its 900 points of rows.
class TallList final : public QScrollArea {
public:
    TallList()
    {
        setObjectName("list");
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet("background: rgb(60, 60, 66);");
        auto* rows = new QWidget;
        rows->setFixedSize(360, 900);
        setWidget(rows);
    }
    QSize sizeHint() const override { return {360, 900}; }
    QSize minimumSizeHint() const override { return {360, 40}; }
};

struct Case {
    const char* name;
    bool notch;
    TarrowState state;
    // The chrome's frame on the 1280-point screen, from the chrome's own numbers; the
    // expanded height comes from the content.
    QRectF chrome;
    // How far the notch form's walls stand inside the frame: its top corner radius.
    double wallInset;
};

} // namespace

// Floating form on a screen without a top bar: a 300 × 24 strip, r = 12, 32 from the top.
// Notch form: the pretended 200 × 32 housing. Compact slots: 24 and 40 points of content,
// 8 of margin each.
TEST(PanelViewScreenshots, ChromeGeometryInEveryStateAndForm)
{
    const Case cases[] = {
        {"floating-compact", false, TarrowState::compact, QRectF(584, 32, 112, 24), 0},
        {"floating-expanded", false, TarrowState::expanded, QRectF(432, 32, 416, 0), 0},
        {"floating-hidden", false, TarrowState::hidden, QRectF(624, 32, 32, 24), 0},
        {"notch-compact", true, TarrowState::compact, QRectF(502, 0, 292, 32), 6},
        {"notch-expanded", true, TarrowState::expanded, QRectF(437, 0, 406, 0), 15},
        {"notch-hidden", true, TarrowState::hidden, QRectF(534, 0, 212, 32), 6},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PanelDemo demo(PanelDemo::Options{.notch = testCase.notch});
        demo.show(testCase.state == TarrowState::compact ? TarrowState::expanded : TarrowState::compact);
        demo.show(testCase.state);
        const QImage image = demo.screenshot();
        panelViewSave(image, testCase.name);
        QRectF expected = testCase.chrome;
        if (testCase.state == TarrowState::expanded) {
            // Content plus the style's bottom inset of 8.
            expected.setHeight(demo.tarrow().content().expanded->sizeHint().height() + 8);
        }
        expectChrome(image, expected, testCase.wallInset);
    }
}

TEST(PanelViewScreenshots, AccessoryCardHangsBelowTheExpandedChrome)
{
    for (const bool notch : {false, true}) {
        SCOPED_TRACE(notch ? "notch" : "floating");
        PanelDemo demo(PanelDemo::Options{.notch = notch, .accessory = true});
        demo.show(TarrowState::expanded);
        const QImage image = demo.screenshot();
        panelViewSave(image, notch ? "notch-accessory" : "floating-accessory");
        const double chromeBottom = (notch ? 0 : 32) + demo.tarrow().content().expanded->sizeHint().height() + 8;
        // Gap 6, then a 512 × (8 + 60 + 8) card.
        const auto card = drawnArea(image, QRect(0, qRound(chromeBottom) + 1, image.width(), 200));
        ASSERT_TRUE(card);
        expectNear(*card, QRectF(384, chromeBottom + 6, 512, 76));
    }
}

// Content that asks for more height than the window has (a screen of 540 points at twice the
// scale has a 270-point window): the window keeps its height, and the open chrome ends inside
// it with its bottom corners, its content inside the chrome, the list scrolling.
TEST(PanelViewScreenshots, OpenContentTallerThanTheWindowStaysInsideItWithItsCorners)
{
    PanelDemo demo(PanelDemo::Options{.expanded = [](TarrowFrameClock&) {
        auto content = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(content.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel("History");
        title->setStyleSheet("color: white; font-weight: bold;");
        layout->addWidget(title);
        layout->addWidget(new TallList);
        return content;
    }});
    const QWidget* content = demo.tarrow().content().expanded.get();
    ASSERT_GT(content->sizeHint().height(), 400) << "the content asks for more than either window has";
    demo.show(TarrowState::expanded);
    const QWidget* window = content->window();
    ASSERT_EQ(window->objectName(), "opentarrow.panel");
    const QRect screen = window->screen()->geometry();
    EXPECT_EQ(window->geometry(), QRect(screen.left(), screen.top(), screen.width(), screen.height() / 2))
        << "the window is half the screen high, whatever its content asks for";

    const QImage image = demo.screenshot(window->height() + 40);
    panelViewSave(image,
                  "floating-expanded-taller-than-window-x" + std::to_string(qRound(window->devicePixelRatioF())));
    const auto drawn = drawnArea(image, image.rect());
    ASSERT_TRUE(drawn);
    EXPECT_LE(drawn->bottom(), window->height() - 1) << "the chrome ends inside the window";
    const auto middle = drawnArea(image, QRect(0, drawn->center().y(), image.width(), 1));
    const auto lowest = drawnArea(image, QRect(0, drawn->bottom(), image.width(), 1));
    ASSERT_TRUE(middle && lowest);
    EXPECT_LT(lowest->width(), middle->width() - 20) << "its bottom corners are rounded, not cut flat";

    const QRect inWindow(content->mapTo(window, QPoint(0, 0)), content->size());
    EXPECT_LE(inWindow.bottom(), drawn->bottom()) << "the content lies inside the chrome";
    const auto* list = content->findChild<QScrollArea*>("list");
    EXPECT_LE(QRect(list->mapTo(window, QPoint(0, 0)), list->size()).bottom(), inWindow.bottom());
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the list scrolls what does not fit";
}
