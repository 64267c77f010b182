/*
 * Drives a real window on a live X display: a Markdown view inside a scroll view that follows its
 * output, with wheel clicks sent through xdotool. One test streams growing text and compares the
 * scroll bar's value with its maximum before, during and after scrolling away. The other renders
 * two fixed texts and measures the second one's pixels. Both build an OutputWindow first, which
 * returns from its constructor after waiting for the window to be exposed, and both save
 * screenshots for a person to look at.
 */
#include "Ports/BrowserOpening.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Components/OrvaneActionGlyphs.h"
#include "Views/Markdown/OrvaneMarkdownView.h"
#include "linux/BootTimeClock.h"

#include "OutputViewsScreen.h"
#include "WaitUntil.h"
#include "Xdotool.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// The dark choice is given three times: as the palette preference, as the appearance the theme is
// resolved for, and as the colour scheme.
TarrowEnvironmentValues darkValues()
{
    TarrowAppearancePreferences preferences;
    preferences.chromePalette = TarrowChromePalette::dark;
    TarrowEnvironmentValues values;
    values.theme = TarrowResolvedTheme::resolve(preferences, TarrowAppearance::dark, false);
    values.colorScheme = TarrowAppearance::dark;
    return values;
}

// A dark panel-like window with a following scroll view around a Markdown view.
struct OutputWindow {
    // The clock and browser come before the widgets because the initializers below pass them on.
    // Members are destroyed in reverse order, so the window, which owns the scroll view through
    // its layout, goes before them.
    BootTimeClock clock;
    NoBrowser browser;
    TarrowEnvironment environment;
    QWidget window;
    FollowingOutputScrollView* scroll = new FollowingOutputScrollView(clock, true);
    OrvaneMarkdownView* markdown = new OrvaneMarkdownView(browser);

    explicit OutputWindow(int width = 460)
    {
        // The values must be set before the style is built below, since styleFor takes its theme
        // from them.
        environment.values = darkValues();
        environment.attachTo(&window);
        window.setWindowTitle("Output");
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(24, 24, 26));
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(12, 12, 12, 12);
        markdown->setStyle(OrvaneMarkdownView::styleFor(environment.values.value().theme, 15));
        markdown->setTextMargins(QMargins(2, 0, 38, 8));
        scroll->setContent(markdown);
        // 244 plus the layout's margins of 12 above and below gives the window height of 268.
        scroll->setFixedHeight(244);
        layout->addWidget(scroll);
        window.resize(width, 268);
        window.move(60, 60);
        window.show();
        // A constructor cannot use gtest's ASSERT macros, so this only records a failure. The
        // handle is read after isVisible is true.
        EXPECT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    }

    int value() const { return scroll->verticalScrollBar()->value(); }
    int maximum() const { return scroll->verticalScrollBar()->maximum(); }
    QPoint centreOnScreen() const { return scroll->viewport()->mapToGlobal(scroll->viewport()->rect().center()); }
};

// The trailing blank line makes each piece a Markdown paragraph of its own, so every call adds
// height.
std::string paragraph(int index)
{
    return "Paragraph " + std::to_string(index)
           + " of the streamed answer, long enough to wrap over a couple of lines in the panel.\n\n";
}

} // namespace

TEST(OutputViewsIntegration, AWheelUpHoldsTheViewAndAWheelToTheEndFollowsAgain)
{
    OutputWindow output;
    std::string text;
    int next = 0;
    // Each step passes the whole text so far, not just the new paragraph. The counter lives
    // outside the lambda, so the three calls add paragraphs 0 to 11, 12 to 15 and 16 to 19.
    const auto stream = [&](int paragraphs) {
        for (int index = 0; index < paragraphs; ++index) {
            text += paragraph(next++);
            output.markdown->showMarkdown(text);
            settle(20);
        }
        settle(100);
    };
    stream(12);
    // Without overflow, value and maximum would both be 0 and the next check would prove nothing.
    ASSERT_GT(output.maximum(), 0);
    EXPECT_EQ(output.value(), output.maximum());

    const QPoint centre = output.centreOnScreen();
    // X delivers wheel clicks to the window under the pointer, so it has to be over the viewport
    // first.
    movePointerTo(centre);
    // X reports a wheel turn up as button 4 and a turn down as button 5.
    xdotool({"click", "--repeat", "3", "--delay", "30", "4"});
    ASSERT_TRUE(waitUntil([&] { return output.value() < output.maximum() - 24; }));
    settle(400); // the wheel has paused
    // Read only after the pause, so that late wheel movement cannot change the value between here
    // and the comparison.
    const int held = output.value();
    stream(4);
    EXPECT_EQ(output.value(), held);
    EXPECT_LT(output.value(), output.maximum() - 24);
    saveScreen("output-held");

    // More clicks than the way down should need; those that arrive at the end have nothing left to
    // scroll.
    xdotool({"click", "--repeat", "40", "--delay", "15", "5"});
    ASSERT_TRUE(waitUntil([&] { return output.value() == output.maximum(); }));
    settle(400);
    stream(4);
    EXPECT_EQ(output.value(), output.maximum());
    saveScreen("output-following");
}

TEST(OutputViewsIntegration, MarkdownSamplerAndArabicResult)
{
    const std::string sampler =
        "# Summary\n\nThe answer has *emphasis*, **strong words**, ~~a correction~~, `inline code` and a "
        "[link](https://example.com).\n\n## Steps\n\n1. First step\n2. Second step\n   - nested point\n   - "
        "another\n\n- [x] done\n- [ ] still open\n\n> A quoted remark\n> over two lines.\n\n| Item | Count | Note "
        "|\n|:-----|------:|:----:|\n| apples | 3 | red |\n| pears | 12 | green |\n\n```python\ndef f(x):\n    "
        "return x ** 2\n```\n\nMath: $E = mc^2$, $\\alpha \\leq \\frac{1}{2}$, $\\sum_{i=1}^n x_i$; "
        "prices: I paid $5 and then $10.\n\n---\n\n![a diagram](https://example.com/d.png) <b>raw html</b>\n";
    OutputWindow output(520);
    // Replaces the height of 244 fixed by the constructor, so more of the sampler fits in one
    // screenshot.
    output.scroll->setFixedHeight(560);
    output.window.resize(520, 590);
    auto* glyphs = new QHBoxLayout;
    glyphs->addWidget(new OrvaneActionGlyphs({OrvaneAction::summarize}));
    glyphs->addWidget(new OrvaneActionGlyphs({OrvaneAction::translate}));
    glyphs->addWidget(new OrvaneActionGlyphs({OrvaneAction::summarize, OrvaneAction::translate}));
    glyphs->addWidget(new OrvaneActionGlyphs({}));
    glyphs->addStretch();
    // The cast holds because OutputWindow installs a QVBoxLayout. Index 0 puts the glyph row above
    // the scroll view.
    static_cast<QVBoxLayout*>(output.window.layout())->insertLayout(0, glyphs);
    output.markdown->showMarkdown(sampler);
    output.markdown->setFinished(true);
    settle(500);
    saveScreen("markdown-sampler");
    EXPECT_GT(output.markdown->height(), 400);

    const std::string arabic = "## ملخص\n\nهذا **ملخص** قصير للنص المنسوخ، مع رقم 42 وكلمة English في "
                               "الوسط.\n\n- النقطة الأولى\n- النقطة الثانية\n\n> اقتباس قصير\n";
    output.markdown->showMarkdown(arabic);
    settle(500);
    saveScreen("markdown-arabic");
    // The text hugs the right edge; the 38-point trailing margin stays on the right.
    const QImage shot = output.markdown->grab().toImage();
    // Returns the leftmost and rightmost columns with a pixel brighter than 128, over the rows
    // from top up to but not including bottom. With no such pixel it returns the image width and
    // -1.
    const auto brightColumns = [&](int top, int bottom) {
        std::pair<int, int> columns{shot.width(), -1};
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (qGray(shot.pixel(x, y)) > 128) {
                    columns = {std::min(columns.first, x), std::max(columns.second, x)};
                }
            }
        }
        return columns;
    };
    const auto [left, right] = brightColumns(0, shot.height());
    // For an image 496 wide, the last bright column must lie from 447 to 457. An image with no
    // bright text gives -1 and fails here.
    EXPECT_GT(right, shot.width() - 38 - 12);
    EXPECT_LT(right, shot.width() - 38);
    EXPECT_GT(brightColumns(0, 20).first, shot.width() / 2); // the short heading, at the right
    // The longer paragraph has to reach into the left half, unlike the heading.
    EXPECT_LT(left, shot.width() / 2);
}
