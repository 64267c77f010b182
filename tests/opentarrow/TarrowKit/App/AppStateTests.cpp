#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"

#include "UserDefaultsData.h"
#include "fake/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class AppStateTests : public ::testing::Test {
protected:
    // Must happen before an AppState is constructed. GoogleTest builds a new fixture for each
    // test, so the write log starts empty every time.
    void SetUp() override { TarrowPreferenceStorage::install(defaults); }

    InMemoryUserDefaults defaults;
};

TEST_F(AppStateTests, FirstStartTakesTheHostDefaultsAndWritesNothing)
{
    TarrowPreferenceDefaults host;
    // Light and main differ from what a plain AppState starts with (followSystem and builtIn), so
    // ignoring the host values would fail the test.
    host.appearance.chromePalette = TarrowChromePalette::light;
    host.display = TarrowDisplayPreference::main();
    const AppState state(host);
    EXPECT_EQ(state.appearancePreferences(), host.appearance);
    EXPECT_EQ(state.hotkey(), TarrowHotkey::default_());
    EXPECT_EQ(state.displayPreference(), TarrowDisplayPreference::main());
    EXPECT_EQ(state.viewMode(), TarrowViewMode::home);
    EXPECT_FALSE(state.status().has_value());
    EXPECT_TRUE(defaults.writes().empty());
}

TEST_F(AppStateTests, ReplacingStoresCompactSortedDocumentsOnlyForRealChanges)
{
    AppState state;
    int hotkeyNotifications = 0;
    int willChange = 0;
    const auto hotkeys = state.hotkeyPublisher().sink([&](const TarrowHotkey&) { ++hotkeyNotifications; });
    const auto changes = state.observeWillChange([&] { ++willChange; });

    // Replacing a value with an equal one must neither notify nor write.
    state.replaceHotkey(TarrowHotkey::default_());
    EXPECT_EQ(hotkeyNotifications, 1); // the current value on subscription only
    EXPECT_TRUE(defaults.writes().empty());

    // 0x1100 is 4096 + 256, hence the decimal 4352 in the stored text. Keys are in alphabetical
    // order, which keeps the exact string comparison stable.
    state.replaceHotkey(TarrowHotkey{40, 0x1100, "K"});
    EXPECT_EQ(hotkeyNotifications, 2);
    EXPECT_EQ(willChange, 1);
    EXPECT_EQ(defaults.values().at("opentarrow.hotkey.v1"),
              dataValue(R"({"carbonModifiers":4352,"keyCode":40,"keySymbol":"K"})"));

    state.replaceDisplayPreference(TarrowDisplayPreference::main());
    EXPECT_EQ(defaults.values().at("opentarrow.display.v1"), dataValue(R"({"mode":"main"})"));
    // The displayUUID key appears only in specific mode; for main it is left out rather than
    // stored as null.
    state.replaceDisplayPreference(TarrowDisplayPreference::specific("37D8832A-2D66-02CA-B9F7-8F30A301B230"));
    EXPECT_EQ(defaults.values().at("opentarrow.display.v1"),
              dataValue(R"({"displayUUID":"37D8832A-2D66-02CA-B9F7-8F30A301B230","mode":"specific"})"));

    // Compares the length of the log, because rewriting an identical document would not show up in
    // values().
    const std::size_t writesBefore = defaults.writes().size();
    state.setKeepTarrowOpen(false);
    EXPECT_EQ(defaults.writes().size(), writesBefore);
    // Changing one field stores the whole appearance document, untouched fields included.
    state.setKeepTarrowOpen(true);
    EXPECT_EQ(
        defaults.values().at("opentarrow.appearance.v1"),
        dataValue(
            R"({"accentPreset":"system","backdropStrength":1.0,"chromePalette":"followSystem",)"
            R"("hapticFeedbackEnabled":false,"keepTarrowOpen":true,"presentation":"auto","surfaceStyle":"solid"})"));
}

TEST_F(AppStateTests, ValuesThatCannotBeEncodedArePublishedButNotStored)
{
    AppState state;
    // JSON has no form for NaN or infinity.
    for (const double strength : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        TarrowAppearancePreferences preferences;
        preferences.backdropStrength = strength;
        state.replaceAppearancePreferences(preferences);
        // NaN never equals itself, so both sides are false for NaN and true for infinity.
        EXPECT_EQ(state.appearancePreferences().backdropStrength == strength, !std::isnan(strength));
    }
    // A lone 0xff byte is not valid UTF-8, so it cannot become a JSON string.
    state.replaceHotkey(TarrowHotkey{0, 0x100, "\xff"});
    EXPECT_EQ(state.hotkey().keySymbol, "\xff");
    EXPECT_TRUE(defaults.writes().empty());
}

TEST_F(AppStateTests, ResetRemovesTheDocumentsAndKeepsTheShortcutWhenAsked)
{
    AppState state;
    state.replaceHotkey(TarrowHotkey{40, 0x900, "K"});
    const auto storedHotkey = defaults.values().at("opentarrow.hotkey.v1");

    // False spares the hotkey in memory and in storage. The fake logs a removal as a write of
    // nullopt.
    state.resetPreferencesToHostDefaults(false);
    EXPECT_EQ(state.hotkey(), (TarrowHotkey{40, 0x900, "K"}));
    EXPECT_EQ(defaults.values().at("opentarrow.hotkey.v1"), storedHotkey);
    // Removed even though they already equalled the defaults.
    EXPECT_EQ(defaults.writes().back(), (InMemoryUserDefaults::Write{"opentarrow.display.v1", std::nullopt}));

    // Stores a display document again, so the full reset has both it and the hotkey to remove.
    state.replaceDisplayPreference(TarrowDisplayPreference::main());
    state.resetPreferencesToHostDefaults(true);
    EXPECT_EQ(state.hotkey(), TarrowHotkey::default_());
    EXPECT_EQ(state.displayPreference(), TarrowDisplayPreference::builtIn());
    EXPECT_TRUE(defaults.values().empty());
}

TEST_F(AppStateTests, NavigationStatusAndFailures)
{
    AppState state;
    state.showSettings();
    state.moduleBreadcrumb = std::string("Report.pdf");
    EXPECT_TRUE(state.canNavigateBack());
    // Going back leaves settings first and keeps the breadcrumb; the second call uses up the
    // breadcrumb, and the third finds nothing left.
    EXPECT_TRUE(state.navigateBack());
    EXPECT_TRUE(state.isHomeView());
    EXPECT_EQ(state.moduleBreadcrumb(), std::optional<std::string>("Report.pdf"));
    EXPECT_TRUE(state.navigateBack());
    EXPECT_FALSE(state.navigateBack());
    // An empty breadcrumb counts as none here, whereas an empty error message below still makes a
    // status; only nullopt clears that.
    state.moduleBreadcrumb = std::string();
    EXPECT_FALSE(state.canNavigateBack());

    state.setErrorMessage(std::string());
    EXPECT_EQ(state.status(), (TarrowStatus{"", TarrowStatusSeverity::error}));
    state.showStatus("Saved", TarrowStatusSeverity::success);
    // errorMessage() returns the status text whatever its severity, even for a success.
    EXPECT_EQ(state.errorMessage(), std::optional<std::string>("Saved"));
    state.setErrorMessage(std::nullopt);
    EXPECT_FALSE(state.status().has_value());

    state.hotkeyRegistrationFailures = {{"cycle", {"Cycle", "Ctrl+Tab"}}};
    // Only an entry under the "toggle" key is reported as the global failure.
    EXPECT_FALSE(state.globalHotkeyRegistrationFailure().has_value());
    const HotkeyRegistrationFailure toggle{"Show Tarrow", TarrowHotkey::default_().display()};
    state.hotkeyRegistrationFailures = {{"toggle", toggle}};
    EXPECT_EQ(state.globalHotkeyRegistrationFailure()->message(),
              "Ctrl+Alt+Space is unavailable — another app may be using it.");
    EXPECT_EQ(HotkeyRebindResult::rejected("a"), HotkeyRebindResult::rejected("a"));
    EXPECT_NE(HotkeyRebindResult::rejected("a"), HotkeyRebindResult::accepted());
}

TEST_F(AppStateTests, ObserversSeeTheNewValueBeforeTheFieldHoldsIt)
{
    AppState state;
    std::vector<std::string> order;
    const auto willChange = state.observeWillChange([&] { order.push_back("will change"); });
    // Unlike hotkeyPublisher(), observe() does not call back on subscription, so order holds just
    // two entries. A "?" means the wrong mode arrived or the field had already changed.
    const auto viewMode = state.viewMode.observe([&](TarrowViewMode mode) {
        order.push_back(mode == TarrowViewMode::settings && state.isHomeView() ? "settings, still home" : "?");
    });
    state.viewMode = TarrowViewMode::settings;
    EXPECT_EQ(order, (std::vector<std::string>{"will change", "settings, still home"}));
}

} // namespace
