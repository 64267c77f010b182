/*
 * Takes the app state's preferences through a real JSON file and back. The tests change them
 * through AppState or plant documents in the store, restart both on the same file, and check what
 * the new state holds and which documents remain. State and store are tied by order: the store is
 * installed before a state is built on it, and the state ends before its store does.
 */
#include "TarrowKit/App/AppState.h"
#include "TarrowKit/App/TarrowPreferenceStorage.h"
#include "linux/JsonFileUserDefaults.h"

#include "TemporaryFolder.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The shell's preferences in the real defaults file under a temporary XDG_CONFIG_HOME; a
// "restart" ends the store (which writes what it holds) and reads the file with a new one.
class StoredShellPreferencesTests : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied because setenv may invalidate getenv's pointer, and an unset
        // variable is kept apart from an empty one so that TearDown can restore either.
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        previousConfigHome_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
        restart();
    }

    void TearDown() override
    {
        // The store writes when it ends, so it has to end while the variable still names the
        // temporary folder.
        state.reset();
        store_.reset();
        if (previousConfigHome_) {
            setenv("XDG_CONFIG_HOME", previousConfigHome_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    void restart(TarrowPreferenceDefaults defaults = TarrowPreferenceDefaults::default_())
    {
        // The old store is ended explicitly before the new one is made. Assigning make_unique's
        // result alone would construct the new store first, and it would read the file before the
        // old one had written it.
        state.reset();
        store_.reset();
        store_ = std::make_unique<JsonFileUserDefaults>();
        TarrowPreferenceStorage::install(*store_);
        state = std::make_unique<AppState>(std::move(defaults));
    }

    JsonFileUserDefaults& store() { return *store_; }

    // Gives an empty string when there is no file, and otherwise only what a store has already
    // written to disk.
    std::string fileText() const
    {
        std::ifstream file(JsonFileUserDefaults::standardFile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Stores the document as bytes, the kind of value AppState reads its documents from; the same
    // text stored as a string is not taken for one.
    void storeBytes(const char* key, const std::string& bytes)
    {
        store().set(key, UserDefaultsValue{UserDefaultsValue::Data{bytes}});
    }

    std::unique_ptr<AppState> state;

private:
    TemporaryFolder folder_;
    std::optional<std::string> previousConfigHome_;
    std::unique_ptr<JsonFileUserDefaults> store_;
};

TEST_F(StoredShellPreferencesTests, ReplacedPreferencesSurviveARestartAsCompactSortedDocuments)
{
    // Starting up with nothing stored writes nothing.
    EXPECT_TRUE(fileText().empty());
    TarrowAppearancePreferences appearance;
    appearance.chromePalette = TarrowChromePalette::light;
    appearance.backdropStrength = 0.5;
    state->replaceAppearancePreferences(appearance);
    state->replaceHotkey(TarrowHotkey{40, 0x1100, "K"});
    state->replaceDisplayPreference(TarrowDisplayPreference::main());
    // Going back to the default still leaves a document and does not remove the key. Its
    // modifiers, 2304, are 0x900, or 2048 + 256.
    state->replaceHotkey(TarrowHotkey::default_());

    restart();
    EXPECT_EQ(state->appearancePreferences(), appearance);
    EXPECT_EQ(state->hotkey(), TarrowHotkey::default_());
    EXPECT_EQ(state->displayPreference(), TarrowDisplayPreference::main());
    EXPECT_EQ(store().dataValue("opentarrow.hotkey.v1"),
              std::optional<std::string>(R"({"carbonModifiers":2304,"keyCode":49,"keySymbol":"Space"})"));
    EXPECT_EQ(store().dataValue("opentarrow.display.v1"), std::optional<std::string>(R"({"mode":"main"})"));
    // Bytes in the file: base64 of the document.
    const QByteArray encoded = QByteArray(R"({"mode":"main"})").toBase64();
    EXPECT_NE(fileText().find(encoded.toStdString()), std::string::npos) << fileText();
}

TEST_F(StoredShellPreferencesTests, AResetWithoutTheShortcutKeepsItsDocumentAcrossARestart)
{
    // Defaults that differ from the built-in ones, so that a reset to the host's can be told from
    // a reset to the built-in.
    TarrowPreferenceDefaults host;
    host.appearance.surfaceStyle = TarrowSurfaceStyle::translucent;
    restart(host);
    TarrowAppearancePreferences appearance;
    appearance.keepTarrowOpen = true;
    state->replaceAppearancePreferences(appearance);
    state->replaceHotkey(TarrowHotkey{40, 0x900, "K"});
    state->replaceDisplayPreference(TarrowDisplayPreference::specific("DISPLAY-1"));

    // With false the shortcut is left alone. The other two documents are removed, not overwritten
    // with the host's values, so a later start takes whatever defaults its host gives.
    state->resetPreferencesToHostDefaults(false);
    EXPECT_EQ(state->appearancePreferences(), host.appearance);
    EXPECT_EQ(state->displayPreference(), TarrowDisplayPreference::builtIn());
    restart(host);
    EXPECT_EQ(state->hotkey(), (TarrowHotkey{40, 0x900, "K"}));
    EXPECT_EQ(state->appearancePreferences(), host.appearance);
    EXPECT_FALSE(store().value("opentarrow.appearance.v1").has_value());
    EXPECT_FALSE(store().value("opentarrow.display.v1").has_value());

    state->resetPreferencesToHostDefaults(true);
    restart(host);
    EXPECT_EQ(state->hotkey(), TarrowHotkey::default_());
    EXPECT_FALSE(store().value("opentarrow.hotkey.v1").has_value());
}

TEST_F(StoredShellPreferencesTests, UnreadableDocumentsGiveTheHostDefaultsAndStayAsTheyWere)
{
    TarrowPreferenceDefaults host;
    host.appearance.accentPreset = TarrowAccentPreset::teal;
    host.hotkey = TarrowHotkey{12, 0x1000, "Q"};
    host.display = TarrowDisplayPreference::main();
    // Three ways to be unreadable: a string where bytes are expected, a negative key code, and a
    // number as the mode. Each gives the host's value for that preference.
    store().set("opentarrow.appearance.v1", UserDefaultsValue{std::string("{}")});
    storeBytes("opentarrow.hotkey.v1", R"({"carbonModifiers":2048,"keyCode":-1,"keySymbol":"Space"})");
    storeBytes("opentarrow.display.v1", R"({"mode":2})");
    restart(host);
    EXPECT_EQ(state->appearancePreferences(), host.appearance);
    EXPECT_EQ(state->hotkey(), host.hotkey);
    EXPECT_EQ(state->displayPreference(), host.display);
    EXPECT_EQ(store().stringValue("opentarrow.appearance.v1"), std::optional<std::string>("{}"));
    EXPECT_EQ(store().dataValue("opentarrow.display.v1"), std::optional<std::string>(R"({"mode":2})"));

    // "{}" as bytes is a document of built-in defaults, not the host's.
    storeBytes("opentarrow.appearance.v1", "{}");
    // An empty document counts as readable: the display becomes the built-in one although the host
    // asks for the main one.
    storeBytes("opentarrow.display.v1", "{}");
    restart(host);
    EXPECT_EQ(state->appearancePreferences(), TarrowAppearancePreferences{});
    EXPECT_EQ(state->displayPreference(), TarrowDisplayPreference::builtIn());
}

} // namespace
