/*
 * Checks the two things made for the tray, the menu built from a plain content value and the icon
 * drawn from a host's branding, by calling their functions directly without a delegate. A menu is
 * flattened to text lines for comparing order and shortcuts, and single items are then examined
 * for what they trigger. Icons are rendered and judged by counting light and dark pixels, so the
 * tests state what must be visible and need no stored picture.
 */
#include "TarrowApp/TarrowStatusMenu.h"
#include "TarrowApp/TarrowTrayIcon.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using Kind = TarrowStatusMenuItem::Kind;

// One line per item: its title and shortcut, "-" for a separator, "[Title]" for a section title,
// "*" after a checked item.
std::vector<std::string> outline(const TarrowStatusMenu& menu)
{
    std::vector<std::string> lines;
    for (const TarrowStatusMenuItem& item : menu.items) {
        switch (item.kind) {
        case Kind::separator: lines.push_back("-"); break;
        case Kind::sectionTitle: lines.push_back("[" + item.title + "]"); break;
        case Kind::command: {
            std::string line = item.title;
            // An item without a shortcut gets no trailing blank. PortableText writes names such as
            // "Ctrl+K" the same way on each platform and in each language, which keeps the
            // expected lines fixed.
            if (!item.shortcut.isEmpty()) {
                line += " " + item.shortcut.toString(QKeySequence::PortableText).toStdString();
            }
            if (item.checked) {
                line += " *";
            }
            lines.push_back(line);
            break;
        }
        }
    }
    return lines;
}

// The active module is the second one, so a check mark that merely went to the first entry would
// be noticed.
TarrowStatusMenuContent twoModules()
{
    return {.hostName = "Orvane",
            .hotkey = TarrowHotkey::default_(),
            .listsModules = true,
            .modules = {{"a", "Alpha", "star"}, {"b", "Beta", "square.grid.2x2"}},
            .activeModuleID = "b"};
}

TEST(TarrowStatusMenu, ListsItsItemsInOrderWithTheirShortcuts)
{
    struct Case {
        const char* name;
        TarrowStatusMenuContent content;
        std::vector<std::string> expected;
    };
    TarrowStatusMenuContent noSettings = twoModules();
    noSettings.showsSettings = false;
    // The two modules remain in the content, so this case shows that the flag, not an empty list,
    // removes the section.
    noSettings.listsModules = false;
    // Copied after the two flags were cleared, so it differs from noSettings in the shortcut
    // alone.
    TarrowStatusMenuContent rebound = noSettings;
    rebound.hotkey = {.keyCode = 40, .carbonModifiers = TarrowHotkey::optionMask, .keySymbol = "K"};
    const Case cases[] = {
        {"modules listed, the active one checked",
         twoModules(),
         {"Show Orvane Ctrl+Alt+Space", "Settings… Ctrl+,", "Toggle Stay Expanded Ctrl+K", "-", "[Modules]", "Alpha",
          "Beta *", "-", "Quit Ctrl+Q"}},
        {"no settings, one module",
         noSettings,
         {"Show Orvane Ctrl+Alt+Space", "Toggle Stay Expanded Ctrl+K", "-", "Quit Ctrl+Q"}},
        {"the shortcut as it is now",
         rebound,
         {"Show Orvane Alt+K", "Toggle Stay Expanded Ctrl+K", "-", "Quit Ctrl+Q"}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(outline(TarrowStatusMenu::build(testCase.content)), testCase.expected) << testCase.name;
    }
}

TEST(TarrowStatusMenu, ModuleItemsSwitchToTheirModuleAndTheTitleIsNotAChoice)
{
    const TarrowStatusMenu menu = TarrowStatusMenu::build(twoModules());
    const auto title = std::find_if(menu.items.begin(), menu.items.end(),
                                    [](const auto& item) { return item.kind == Kind::sectionTitle; });
    // Guards the dereferences below, which would be invalid on the end iterator.
    ASSERT_NE(title, menu.items.end());
    EXPECT_FALSE(title->enabled());
    EXPECT_FALSE(title->action.has_value());
    // Module items follow their section title directly: title + 1 is Alpha and title + 2 is Beta.
    const TarrowStatusMenuItem& beta = *(title + 2);
    EXPECT_EQ(beta.action, TarrowStatusAction::switchToModule);
    EXPECT_EQ(beta.moduleID, "b");
    EXPECT_EQ(beta.symbol, "square.grid.2x2");
    // The toggle's entry shows no state, which the delegate tests count on when they expect no new
    // menu after a toggle.
    for (const TarrowStatusMenuItem& item : menu.items) {
        if (item.title == "Toggle Stay Expanded") {
            EXPECT_FALSE(item.checked);
        }
    }
}

// A grey value below 60 counts as dark and one above 200 as white; smoothed edge pixels in between
// count as neither.
TEST(TarrowTrayIcon, DrawsTheMarkWhiteOnADarkSquareAtEveryTraySize)
{
    const QIcon icon = TarrowTrayIcon::make(TarrowHostBranding::default_());
    for (const int side : {16, 22, 24, 32}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        // QIcon may return a smaller pixmap than requested, so the size is confirmed before pixels
        // are read by position.
        ASSERT_EQ(image.size(), QSize(side, side));
        // Corners stay clear (rounded), the middle of an edge is the dark square.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side;
        EXPECT_LT(qGray(image.pixel(side / 2, 0)), 60) << side;
        int white = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                white += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        // The least amount of white grows with the size: more than 8 pixels at 16, more than 16 at
        // 32.
        EXPECT_GT(white, side / 2) << side;
    }
}

TEST(TarrowTrayIcon, AMarkThatDrawsNothingShowsTheSpeechBubble)
{
    TarrowHostBranding branding;
    // The branding does have a mark function, but it yields a null widget, so the fallback must
    // depend on the result and not on whether the function is set.
    branding.mark = [](double, const QColor&) { return std::unique_ptr<QWidget>(); };
    const QImage withoutMark = TarrowTrayIcon::make(branding).pixmap(QSize(32, 32)).toImage();
    const QImage withMark = TarrowTrayIcon::make(TarrowHostBranding::default_()).pixmap(QSize(32, 32)).toImage();
    EXPECT_NE(withoutMark, withMark);
    int white = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            white += qGray(withoutMark.pixel(x, y)) > 200 ? 1 : 0;
        }
    }
    // Differing from the default icon would also be true of a bare dark square; the white pixels
    // prove that something was drawn in its place.
    EXPECT_GT(white, 20);
}

} // namespace
