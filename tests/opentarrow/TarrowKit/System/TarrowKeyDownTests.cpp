/*
 * Checks the path from a native Qt key event through TarrowKeyDown to a shortcut. Two sources are
 * combined: the scan code, looked up in the keyboard mapping, decides the key code, while the
 * event's own keysym decides the characters. That way a shortcut stays on the same physical key
 * when the user switches layout.
 */
#include "TarrowKit/System/TarrowHotkey.h"
#include "TarrowKit/System/TarrowKeyboardMapping.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <map>

namespace {

// Two groups, Latin then Cyrillic, by X keycode; texts of the keysyms the cases use.
class FakeKeyboardMapping final : public TarrowKeyboardMapping {
public:
    std::vector<std::uint32_t> groupBaseKeysyms(std::uint32_t scanCode) const override
    {
        // The Latin keysym stands first in each list, and it is the one with a key code: 0x6cc
        // alone has none.
        static const std::map<std::uint32_t, std::vector<std::uint32_t>> keys{
            {45, {'k', 0x6cc}},     {38, {'a', 0x6c6}}, {65, {' ', ' '}},      {71, {0xffc2, 0xffc2}},
            {87, {0xff9c, 0xff9c}}, {49, {0xa7, 0xa7}}, {23, {0xff09, 0xff09}}};
        const auto found = keys.find(scanCode);
        return found == keys.end() ? std::vector<std::uint32_t>{} : found->second;
    }
    std::string text(std::uint32_t keysym) const override
    {
        // Left Tab has an empty text, and F5 is absent and so gives an empty text too; their
        // symbols have to come from the key code.
        static const std::map<std::uint32_t, std::string> texts{{'k', "k"}, {0x6cc, "л"},  {'a', "a"},  {'A', "A"},
                                                                {' ', " "}, {0xffb1, "1"}, {0xa7, "§"}, {0xfe20, ""}};
        const auto found = texts.find(keysym);
        return found == texts.end() ? std::string() : found->second;
    }
};

struct EventCase {
    const char* name;
    quint32 scanCode;
    // What the key produces with the modifiers and group in force, unlike the mapping's base
    // keysyms.
    quint32 keysym;
    Qt::KeyboardModifiers modifiers;
    std::optional<TarrowHotkey> expected;
};

TEST(TarrowKeyDownTests, QtKeyEventsGiveThePhysicalKeysCodeAndTheTypedCharacters)
{
    FakeKeyboardMapping mapping;
    TarrowKeyboardMapping::install(mapping);
    // Super+K as an example: scan code 45 has the base keysym 'k', which gives code 40, while the
    // event's keysym 0x6cc gives the text "л", shown as "Л".
    const EventCase cases[] = {
        {"Shift only", 38, 'A', Qt::ShiftModifier, std::nullopt},
        {"Ctrl+Shift+A", 38, 'A', Qt::ControlModifier | Qt::ShiftModifier, TarrowHotkey{0, 0x300, "A"}},
        {"Ctrl+Alt+Space", 65, ' ', Qt::ControlModifier | Qt::AltModifier, TarrowHotkey{49, 0x900, "Space"}},
        {"Super+K in the Cyrillic group", 45, 0x6cc, Qt::MetaModifier, TarrowHotkey{40, 0x1000, "Л"}},
        {"section sign", 49, 0xa7, Qt::AltModifier, std::nullopt},
        {"Ctrl+F5", 71, 0xffc2, Qt::ControlModifier, TarrowHotkey{96, 0x100, "F5"}},
        {"keypad 1", 87, 0xffb1, Qt::AltModifier | Qt::KeypadModifier, TarrowHotkey{83, 0x800, "1"}},
        {"Ctrl+Shift+Tab", 23, 0xfe20, Qt::ControlModifier | Qt::ShiftModifier, TarrowHotkey{48, 0x300, "⇥"}},
    };
    for (const auto& testCase : cases) {
        // Key_unknown makes sure the result comes from the native scan code and keysym, not from
        // Qt's own key value.
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, testCase.modifiers, testCase.scanCode, testCase.keysym,
                              0);
        const std::optional<TarrowKeyDown> keyDown = TarrowKeyDown::fromKeyEvent(event);
        // A row that expects nullopt passes whether the event gives no key down or the key down
        // gives no shortcut.
        const std::optional<TarrowHotkey> hotkey = keyDown ? TarrowHotkey::fromKeyDown(*keyDown) : std::nullopt;
        EXPECT_EQ(hotkey, testCase.expected) << testCase.name;
    }
}

} // namespace
