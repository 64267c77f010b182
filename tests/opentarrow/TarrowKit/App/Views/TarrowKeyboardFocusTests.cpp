/*
 * Replays short scripts of focus events into a TarrowKeyboardFocus and checks what it reports once
 * the script has run. The rows fix one rule: Tab and Shift+Tab give keyboard focus, a click or the
 * program does not, and a return from a popup or another window brings back what the control had
 * when it left. The answer depends on the order of events and not on the last one alone, so each
 * row holds its control's whole history.
 */
#include "TarrowKit/App/Views/Shared/TarrowKeyboardFocus.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

enum class FocusMove { in, out };

struct FocusCase {
    std::string name;
    std::vector<std::pair<FocusMove, Qt::FocusReason>> events;
    // What isKeyboard() must say after the last event; the states in between are not checked.
    bool keyboard;
};

} // namespace

// The focus events a control hears, in order, and whether its focus is keyboard focus after them.
TEST(TarrowKeyboardFocusTests, KeyboardFocusComesBackFromAPopupOrAnotherWindowAsItLeft)
{
    constexpr auto in = FocusMove::in;
    constexpr auto out = FocusMove::out;
    // Rows come in pairs that end alike but differ earlier: a popup focus-in gives true after Tab
    // and false after a click, so the last reason cannot decide by itself.
    const std::vector<FocusCase> cases = {
        {"Tab", {{in, Qt::TabFocusReason}}, true},
        {"Shift+Tab", {{in, Qt::BacktabFocusReason}}, true},
        {"a click", {{in, Qt::MouseFocusReason}}, false},
        {"the program", {{in, Qt::OtherFocusReason}}, false},
        {"the window's first focus", {{in, Qt::ActiveWindowFocusReason}}, false},
        {"Tab, then a list opens and closes",
         {{in, Qt::TabFocusReason}, {out, Qt::PopupFocusReason}, {in, Qt::PopupFocusReason}},
         true},
        {"Tab, then the list's second, nameless focus-out",
         {{in, Qt::TabFocusReason},
          {out, Qt::PopupFocusReason},
          {out, Qt::OtherFocusReason},
          {in, Qt::PopupFocusReason}},
         true},
        {"Tab, then a dialog or another window and back",
         {{in, Qt::TabFocusReason}, {out, Qt::ActiveWindowFocusReason}, {in, Qt::ActiveWindowFocusReason}},
         true},
        {"a click, then a list and back",
         {{in, Qt::MouseFocusReason}, {out, Qt::PopupFocusReason}, {in, Qt::PopupFocusReason}},
         false},
        {"a click, then another window and back",
         {{in, Qt::MouseFocusReason}, {out, Qt::ActiveWindowFocusReason}, {in, Qt::ActiveWindowFocusReason}},
         false},
        {"Tab, then tabbed away and focused by the program",
         {{in, Qt::TabFocusReason}, {out, Qt::TabFocusReason}, {in, Qt::OtherFocusReason}},
         false},
        {"Tab, then clicked elsewhere, then the window's focus",
         {{in, Qt::TabFocusReason}, {out, Qt::MouseFocusReason}, {in, Qt::ActiveWindowFocusReason}},
         false},
        {"Tab, then away to a list, back by a click",
         {{in, Qt::TabFocusReason}, {out, Qt::PopupFocusReason}, {in, Qt::MouseFocusReason}},
         false},
        {"a click, away to another window, back by Tab",
         {{in, Qt::MouseFocusReason}, {out, Qt::ActiveWindowFocusReason}, {in, Qt::TabFocusReason}},
         true},
    };
    for (const FocusCase& test : cases) {
        // A failed check does not end the loop, so the name tells which row it belongs to.
        SCOPED_TRACE(test.name);
        // A new tracker for each row, or the focus remembered from one row would decide the next.
        TarrowKeyboardFocus focus;
        for (const auto& [move, reason] : test.events) {
            if (move == FocusMove::in) {
                focus.focusIn(reason);
            } else {
                focus.focusOut(reason);
            }
        }
        EXPECT_EQ(focus.isKeyboard(), test.keyboard);
    }
}
