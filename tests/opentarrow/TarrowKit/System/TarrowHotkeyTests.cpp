/*
 * Pins the rules of the shortcut value itself: building it from a key down, naming it, storing it
 * as JSON, refusing reserved combinations, and translating between keysyms and key codes. Most
 * tests are tables run through one function, with nullopt for "no result". A shortcut is a key
 * code, a modifier mask and a display symbol, and these must agree with each other, since the mask
 * and code are what is registered while the symbol is what the user reads.
 */
#include "TarrowKit/System/TarrowHotkey.h"
#include "TarrowKit/System/TarrowHotkeyValidation.h"
#include "TarrowKit/System/TarrowKeyCodes.h"

#include "Support/JsonDecodingError.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

struct KeyDownCase {
    // Printed when a row fails, to tell which one it was.
    const char* name;
    TarrowKeyDown keyDown;
    // nullopt means the key down must not become a shortcut.
    std::optional<TarrowHotkey> expected;
};

TarrowKeyDown press(std::uint16_t keyCode, std::string characters, bool command, bool option, bool control, bool shift)
{
    // The fields follow the order command, option, control, shift. Command is Ctrl (0x100), option
    // is Alt (0x800), control is Super (0x1000) and shift is 0x200, so swapping two flags here
    // would silently test another shortcut.
    return TarrowKeyDown{keyCode, command, option, control, shift, std::move(characters)};
}

TEST(TarrowHotkeyTests, KeyDownsBecomeShortcutsOnlyWithCtrlAltOrSuperAndAKnownSymbol)
{
    // Masks are sums: all four modifiers give 0x1000 + 0x800 + 0x200 + 0x100 = 0x1B00. Symbols
    // come out in upper case, also for Cyrillic. F5 types no characters and gets its name from
    // code 96, while code 53 without characters has no name and gives no shortcut. The section
    // sign is refused although Alt is held, because its symbol is not a known one.
    const KeyDownCase cases[] = {
        {"Ctrl+Alt+Space", press(49, " ", true, true, false, false), TarrowHotkey{49, 0x900, "Space"}},
        {"Alt+Space", press(49, " ", false, true, false, false), TarrowHotkey{49, 0x800, "Space"}},
        {"every modifier", press(0, "a", true, true, true, true), TarrowHotkey{0, 0x1B00, "A"}},
        {"Ctrl+Shift+A", press(0, "A", true, false, false, true), TarrowHotkey{0, 0x300, "A"}},
        {"Shift only", press(0, "A", false, false, false, true), std::nullopt},
        {"no modifier", press(0, "a", false, false, false, false), std::nullopt},
        {"Alt+/", press(44, "/", false, true, false, false), TarrowHotkey{44, 0x800, "/"}},
        {"section sign", press(10, "§", false, true, false, false), std::nullopt},
        {"Ctrl+F5 by name", press(96, "", true, false, false, false), TarrowHotkey{96, 0x100, "F5"}},
        {"keypad digit", press(83, "1", false, true, false, false), TarrowHotkey{83, 0x800, "1"}},
        {"Cyrillic letter", press(40, "л", false, true, false, false), TarrowHotkey{40, 0x800, "Л"}},
        {"no characters", press(53, "", true, false, false, false), std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TarrowHotkey::fromKeyDown(testCase.keyDown), testCase.expected) << testCase.name;
    }
}

TEST(TarrowHotkeyTests, NamesModifiersInCtrlAltShiftSuperOrderJoinedWithPlus)
{
    // The names keep a fixed order that differs from the numeric order of the bits: Shift (0x200)
    // comes after Alt (0x800).
    const TarrowHotkey all{0, 0x1B00, "A"};
    EXPECT_EQ(all.modifierSymbols(), (std::vector<std::string>{"Ctrl", "Alt", "Shift", "Super"}));
    EXPECT_EQ(all.display(), "Ctrl+Alt+Shift+Super+A");

    const TarrowHotkey& standard = TarrowHotkey::default_();
    EXPECT_EQ(standard, (TarrowHotkey{49, 0x900, "Space"}));
    EXPECT_EQ(standard.displaySymbols(), (std::vector<std::string>{"Ctrl", "Alt", "Space"}));
    EXPECT_EQ(standard.display(), "Ctrl+Alt+Space");
    EXPECT_EQ(standard.keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    // 0x1100 is Super plus Ctrl; Super becomes Qt::META.
    EXPECT_EQ((TarrowHotkey{96, 0x1100, "F5"}).keySequence(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F5));
    EXPECT_EQ((TarrowHotkey{44, 0x200 | 0x800, "/"}).keySequence(), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Slash));
    // Adding or removing a named key changes this number on purpose.
    EXPECT_EQ(TarrowHotkey::namedKeys().size(), 21u);
}

TEST(TarrowHotkeyTests, DocumentsNeedAllThreeKeysAndUnsigned32BitNumbers)
{
    // 2304 is 0x900. The keys come out in alphabetical order because nlohmann::json sorts them.
    EXPECT_EQ(TarrowHotkey::default_().toJson().dump(), R"({"carbonModifiers":2304,"keyCode":49,"keySymbol":"Space"})");
    // The extra key "x" is ignored.
    EXPECT_EQ(
        TarrowHotkey::fromJson(nlohmann::json::parse(R"({"keyCode":96,"carbonModifiers":256,"keySymbol":"F5","x":1})")),
        (TarrowHotkey{96, 256, "F5"}));
    // In turn: a missing symbol, a negative code, a code one past the 32-bit maximum (4294967295),
    // a number given as a string, and a document that is not an object. Each must throw, not wrap
    // round or fall back to a default.
    for (const char* broken :
         {R"({"keyCode":49,"carbonModifiers":2048})", R"({"keyCode":-1,"carbonModifiers":2048,"keySymbol":"Space"})",
          R"({"keyCode":4294967296,"carbonModifiers":2048,"keySymbol":"Space"})",
          R"({"keyCode":49,"carbonModifiers":"2048","keySymbol":"Space"})", "[]"}) {
        EXPECT_THROW(TarrowHotkey::fromJson(nlohmann::json::parse(broken)), JsonDecodingError) << broken;
    }
}

TEST(TarrowHotkeyTests, ValidationRefusesBareKeysAndTheShellsOwnCtrlShortcuts)
{
    // Shift alone counts as no modifier. The reserved keys are refused only with exactly Ctrl
    // (0x100): Q with 0x300 or 0x800 passes, as does the comma with 0x900.
    const std::pair<TarrowHotkey, std::optional<std::string>> cases[] = {
        {{0, 0x200, "A"}, "Use Ctrl, Alt, or Super with the key."},
        {{0, 0, "A"}, "Use Ctrl, Alt, or Super with the key."},
        {{43, 0x100, ","}, "Ctrl+, is reserved for Settings. Choose another shortcut."},
        {{40, 0x100, "K"}, "Ctrl+K is reserved for Stay Expanded. Choose another shortcut."},
        {{12, 0x100, "Q"}, "Ctrl+Q is reserved for Quit. Choose another shortcut."},
        {{43, 0x900, ","}, std::nullopt},
        {{12, 0x300, "Q"}, std::nullopt},
        {{12, 0x800, "Q"}, std::nullopt},
        {{49, 0x1000, "Space"}, std::nullopt},
    };
    for (const auto& [hotkey, expected] : cases) {
        EXPECT_EQ(TarrowHotkeyValidation::rejectionMessage(hotkey), expected) << hotkey.display();
    }
}

TEST(TarrowHotkeyTests, KeyCodesNameThePhysicalKeyAndGoBackToItsKeysym)
{
    // Several keysyms share a code because they sit on one key: 'k' and 'K', Tab and its shifted
    // form, and keypad 1 with or without Num Lock.
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {'k', 40},
        {'K', 40},
        {' ', 49},
        {0xff09, 48},
        {0xfe20, 48} /* ISO_Left_Tab */,
        {0xffc2, 96} /* F5 */,
        {0xff1b, 53},
        {0xffb1, 83} /* KP_1 */,
        {0xff9c, 83} /* KP_End */,
        {'`', 50},
        {'/', 44},
    };
    for (const auto& [keysym, code] : cases) {
        EXPECT_EQ(TarrowKeyCodes::fromKeysym(keysym), code) << std::hex << keysym;
    }
    // A Cyrillic keysym does not say which key was pressed, so the Latin group of the keyboard
    // mapping has to supply the code.
    EXPECT_EQ(TarrowKeyCodes::fromKeysym(0x6cc /* Cyrillic_el */), std::nullopt);
    EXPECT_EQ(TarrowKeyCodes::fromKeysym(0xa7 /* section */), std::nullopt);
    // Going back picks one keysym out of several: lower-case 'k' for 40 and KP_1, not KP_End, for
    // 83.
    EXPECT_EQ(TarrowKeyCodes::toKeysym(40), std::uint32_t('k'));
    EXPECT_EQ(TarrowKeyCodes::toKeysym(83), 0xffb1u);
    EXPECT_EQ(TarrowKeyCodes::toKeysym(10), std::nullopt);
}

} // namespace
