/*
 * Checks how stored preference documents are decoded and when a load gives up and returns the
 * fallback passed by the caller. A test puts one raw value under a store's key, installs that
 * storage, and calls load with a host value unlike the built-in defaults, so the result reveals
 * whether the document was accepted. Missing keys lead to built-in values, whereas a malformed
 * document yields the host's value as a whole. The remaining tests pin the accent table and the
 * standard preferences.
 */
#include "TarrowKit/App/TarrowAccentPreset.h"
#include "TarrowKit/App/TarrowAppearanceStore.h"
#include "TarrowKit/App/TarrowDisplayStore.h"
#include "TarrowKit/App/TarrowPreferenceDefaults.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "TarrowKit/System/TarrowHotkeyStore.h"

#include "UserDefaultsData.h"
#include "fake/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Gives the tests a storage that holds exactly one key. The fixture owns the in-memory defaults,
// because install is handed the object by reference and load is called after store has returned.
class TarrowPreferenceDocumentsTests : public ::testing::Test {
protected:
    void store(const char* key, UserDefaultsValue value)
    {
        defaults = std::make_unique<InMemoryUserDefaults>(InMemoryUserDefaults::Values{{key, std::move(value)}});
        TarrowPreferenceStorage::install(*defaults);
    }

    std::unique_ptr<InMemoryUserDefaults> defaults;
};

TEST_F(TarrowPreferenceDocumentsTests, AppearanceReadsMissingKeysAsBuiltInDefaultsAndRejectsForeignValuesWhole)
{
    // Three fields differ from the built-in defaults. A load that replaced only the bad field
    // would therefore match neither this value nor the defaults.
    TarrowAppearancePreferences host;
    host.chromePalette = TarrowChromePalette::dark;
    host.surfaceStyle = TarrowSurfaceStyle::liquidGlass;
    host.accentPreset = TarrowAccentPreset::rose;

    TarrowAppearancePreferences strong;
    strong.backdropStrength = 2.5;
    // An absent or null key takes its built-in default and an unknown key is ignored. An unknown
    // preset name, a number where a string or boolean belongs, a non-object or broken JSON rejects
    // the whole document. In the last row the text is valid JSON but is stored as a string instead
    // of data, so it is rejected too.
    const std::pair<UserDefaultsValue, TarrowAppearancePreferences> cases[] = {
        {dataValue("{}"), TarrowAppearancePreferences{}},
        {dataValue(R"({"backdropStrength":null})"), TarrowAppearancePreferences{}},
        {dataValue(R"({"backdropStrength":2.5,"unknown":[1]})"), strong},
        {dataValue(R"({"accentPreset":"magenta"})"), host},
        {dataValue(R"({"chromePalette":1})"), host},
        {dataValue(R"({"keepTarrowOpen":1})"), host},
        {dataValue("[]"), host},
        {dataValue("not json"), host},
        {UserDefaultsValue{std::string("{}")}, host},
    };
    for (const auto& [stored, expected] : cases) {
        store(TarrowAppearanceStore::key, stored);
        EXPECT_EQ(TarrowAppearanceStore::load(host), expected);
    }
}

TEST_F(TarrowPreferenceDocumentsTests, DisplayIsTolerantOfModesButNotOfTypes)
{
    const auto host = TarrowDisplayPreference::main();
    // An unknown mode, or specific without a UUID, still counts as readable and gives builtIn,
    // while a wrongly typed field gives the host's value. Mode main keeps a UUID that comes with
    // it.
    const std::pair<const char*, TarrowDisplayPreference> cases[] = {
        {"{}", TarrowDisplayPreference::builtIn()},
        {R"({"mode":"mirror","displayUUID":"X"})", TarrowDisplayPreference::builtIn()},
        {R"({"mode":"specific"})", TarrowDisplayPreference::builtIn()},
        {R"({"mode":"specific","displayUUID":"X"})", TarrowDisplayPreference::specific("X")},
        {R"({"mode":"main","displayUUID":"X"})", TarrowDisplayPreference{TarrowDisplayPreference::Mode::main, "X"}},
        {R"({"mode":1})", host},
        {R"({"mode":"main","displayUUID":7})", host},
    };
    for (const auto& [document, expected] : cases) {
        store(TarrowDisplayStore::key, dataValue(document));
        EXPECT_EQ(TarrowDisplayStore::load(host), expected) << document;
    }
    // Equality includes the UUID even in mode main, which does not need one to be valid.
    EXPECT_NE((TarrowDisplayPreference{TarrowDisplayPreference::Mode::main, "X"}), TarrowDisplayPreference::main());
}

TEST_F(TarrowPreferenceDocumentsTests, HotkeyFallsBackOnAnyDecodingError)
{
    const TarrowHotkey host{12, 0x1000, "Q"};
    // Only the key code is out of range; the modifiers and the symbol would decode. None of them
    // may be mixed into the host's hotkey.
    store(TarrowHotkeyStore::key, dataValue(R"({"keyCode":-40,"carbonModifiers":256,"keySymbol":"K"})"));
    EXPECT_EQ(TarrowHotkeyStore::load(host), host);
    store(TarrowHotkeyStore::key, dataValue(R"({"keyCode":40,"carbonModifiers":256,"keySymbol":"K"})"));
    EXPECT_EQ(TarrowHotkeyStore::load(host), (TarrowHotkey{40, 256, "K"}));
}

TEST(TarrowAccentPresetTests, TableColoursAndTheSystemFallback)
{
    // Pins the size and both ends of the list, so adding, removing or moving a preset at either
    // end has to be reflected here.
    EXPECT_EQ(allCases<TarrowAccentPreset>().size(), 10u);
    EXPECT_EQ(allCases<TarrowAccentPreset>().front(), TarrowAccentPreset::system);
    EXPECT_EQ(allCases<TarrowAccentPreset>().back(), TarrowAccentPreset::rose);
    EXPECT_EQ(displayName(TarrowAccentPreset::orange), "Amber");
    const QColor desktop(10, 20, 30);
    // system has no colour of its own and hands back the second argument; the other presets
    // checked ignore it.
    EXPECT_EQ(color(TarrowAccentPreset::system, desktop), desktop);
    EXPECT_EQ(color(TarrowAccentPreset::blue, desktop), QColor::fromRgbF(0.29f, 0.55f, 1.0f));
    EXPECT_EQ(color(TarrowAccentPreset::rose, desktop), QColor::fromRgbF(0.91f, 0.42f, 0.64f));
    // Raw values are matched with regard to case, so a capitalised name is unknown and gives no
    // preset.
    EXPECT_EQ(fromRawValue<TarrowAccentPreset>("Blue"), std::nullopt);
}

TEST(TarrowPreferenceDefaultsTests, DefaultIsCtrlAltSpaceOnTheBuiltInDisplay)
{
    const auto& standard = TarrowPreferenceDefaults::default_();
    EXPECT_EQ(standard.hotkey, (TarrowHotkey{49, 0x900, "Space"}));
    EXPECT_EQ(standard.display, TarrowDisplayPreference::builtIn());
    EXPECT_EQ(standard.appearance, TarrowAppearancePreferences{});
    TarrowPreferenceDefaults other = standard;
    // Changes a copy in letter case alone, which shows that equality reaches into the hotkey and
    // compares its symbol exactly.
    other.hotkey.keySymbol = "space";
    EXPECT_NE(other, standard);
}

} // namespace
