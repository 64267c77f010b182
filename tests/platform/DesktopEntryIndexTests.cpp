/*
 * Covers how desktop entry files are parsed, how the index finds them by id or by the properties
 * of a running application, and where the folders and the locale come from. The parsing tests hand
 * text straight to the parser. The index tests write files into temporary folders and look them
 * up, with a manual clock deciding when a miss may read the folders again. The last test changes
 * the process's environment and puts it back.
 */
#include "linux/DesktopEntryIndex.h"

#include "fake/ManualClock.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Entry = DesktopEntryIndex::Entry;
using namespace std::chrono_literals;

// Creates the missing parent folders first. Binary mode keeps the line ends as given, and the
// temporary stream closes at the end of its statement, so the file is complete when the function
// returns.
void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string entryText(const std::string& lines)
{
    return "[Desktop Entry]\nType=Application\n" + lines;
}

// The index gets the home folder ahead of the system folder, which gives home precedence. It is
// built before any file exists, and tests look up files they wrote afterwards without moving the
// clock, so the first lookup has to read the folders. The clock and the paths are declared before
// the index because it is constructed from them.
class DesktopEntryIndexTest : public testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path home = folder / "home" / "applications";
    std::filesystem::path system = folder / "system" / "applications";
    ManualClock clock;
    DesktopEntryIndex index{{home, system}, "de_DE.UTF-8", clock};
};

} // namespace

TEST(DesktopEntryParsingTest, ReadsTheDesktopEntryGroupOnly)
{
    // A missing expected value means that the text yields no entry at all, whereas an entry with
    // nothing but its id means that the text is accepted but has no usable key.
    struct Case {
        std::string name;
        std::string text;
        std::optional<Entry> expected;
    };
    // Escapes in a value are decoded before the program is cut out of Exec. In "space escape in
    // program" the \s becomes a blank, and the program ends there as /opt/My. In "escaped quote in
    // quoted program" the file holds a\\"b inside quotes: the first decoding makes it a\"b, and
    // the quoting rules then make it a"b. In "escapes" the \; stays as it is, since it is not
    // among the decoded escapes. A UTF-8 byte order mark ahead of the first group is skipped.
    const std::vector<Case> cases = {
        {"all keys", "# comment\n[Desktop Entry]\nName=Kate\nStartupWMClass=kate\nExec=kate -b %U\n",
         Entry{.id = "id", .localizedName = "Kate", .startupWMClass = "kate", .execProgram = "kate"}},
        {"blanks around keys, CRLF, comments",
         "\xef\xbb\xbf[Desktop Entry]\r\n  Name = Kate \r\n#Name=Other\r\nExec=\t/usr/bin/kate\r\n",
         Entry{.id = "id", .localizedName = "Kate", .execProgram = "/usr/bin/kate"}},
        {"other groups ignored",
         "[Desktop Action new]\nName=New window\n[Desktop Entry]\nName=Kate\n[Other]\nExec=rm\n",
         Entry{.id = "id", .localizedName = "Kate"}},
        {"first of repeated keys", "[Desktop Entry]\nName=First\nName=Second\n",
         Entry{.id = "id", .localizedName = "First"}},
        {"escapes", "[Desktop Entry]\nName=A\\sB\\tC\\nD\\rE\\\\F\\;G\n",
         Entry{.id = "id", .localizedName = "A B\tC\nD\rE\\F\\;G"}},
        {"quoted program", "[Desktop Entry]\nExec=\"/opt/My App/bin/app\" %U\n",
         Entry{.id = "id", .execProgram = "/opt/My App/bin/app"}},
        {"escaped quote in quoted program", "[Desktop Entry]\nExec=\"/opt/a\\\\\"b\" --x\n",
         Entry{.id = "id", .execProgram = "/opt/a\"b"}},
        {"space escape in program", "[Desktop Entry]\nExec=/opt/My\\sApp --x\n",
         Entry{.id = "id", .execProgram = "/opt/My"}},
        {"empty values are absent", "[Desktop Entry]\nName=\nExec=  \nStartupWMClass=\n", Entry{.id = "id"}},
        {"Hidden=false", "[Desktop Entry]\nName=Kate\nHidden=false\n", Entry{.id = "id", .localizedName = "Kate"}},
        {"Hidden=true", "[Desktop Entry]\nName=Kate\nHidden=true\n", std::nullopt},
        {"Hidden in another group", "[Desktop Entry]\nName=Kate\n[X]\nHidden=true\n",
         Entry{.id = "id", .localizedName = "Kate"}},
        {"no Desktop Entry group", "[KDE Desktop Entry]\nName=Kate\n", std::nullopt},
        {"keys before any group", "Name=Kate\n", std::nullopt},
        {"name that is not UTF-8", "[Desktop Entry]\nName=K\xff\xfe\n", Entry{.id = "id"}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(DesktopEntryIndex::parse(testCase.text, "id", ""), testCase.expected) << testCase.name;
    }
}

TEST(DesktopEntryParsingTest, PicksTheNameOfTheLocale)
{
    // The encoding is dropped from the locale, and the names are then tried from language with
    // country and modifier down to the plain one. For de_AT.UTF-8@euro there is no name with
    // de_AT, so de@euro is chosen, ahead of de. Locales such as C match no translation and get the
    // plain name.
    const std::string all = "[Desktop Entry]\nName=Plain\nName[de]=de\nName[de_CH]=de_CH\nName[de@euro]=de@euro\n"
                            "Name[de_CH@euro]=de_CH@euro\nName[sr@latin]=sr@latin\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"de_CH.UTF-8@euro", "de_CH@euro"},
        {"de_CH@euro", "de_CH@euro"},
        {"de_CH.UTF-8", "de_CH"},
        {"de_AT.UTF-8@euro", "de@euro"},
        {"de_AT", "de"},
        {"de", "de"},
        {"sr_RS@latin", "sr@latin"},
        {"fr_FR.UTF-8", "Plain"},
        {"C", "Plain"},
        {"C.UTF-8", "Plain"},
        {"POSIX", "Plain"},
        {"", "Plain"},
    };
    for (const auto& [locale, expected] : cases) {
        EXPECT_EQ(DesktopEntryIndex::parse(all, "id", locale)->localizedName, expected) << locale;
    }
    // A translation that is empty or not UTF-8 gives way to the next one.
    EXPECT_EQ(DesktopEntryIndex::parse("[Desktop Entry]\nName=Plain\nName[de]=\nName[de_CH]=\xff\n", "id", "de_CH")
                  ->localizedName,
              "Plain");
}

TEST_F(DesktopEntryIndexTest, EarlierFoldersWinAndHiddenEntriesHideTheirId)
{
    writeFile(home / "org.kde.kate.desktop", entryText("Name=My Kate\n"));
    writeFile(system / "org.kde.kate.desktop", entryText("Name=Kate\n"));
    // The hidden entry in the earlier folder takes the id, so the visible one in the system folder
    // must not show through.
    writeFile(home / "gimp.desktop", entryText("Name=GIMP\nHidden=true\n"));
    writeFile(system / "gimp.desktop", entryText("Name=GNU Image Manipulation Program\n"));
    // The id comes from the path below the applications folder, with slashes turned into dashes
    // and the suffix dropped: a/b/c.desktop becomes a-b-c.
    writeFile(system / "kde4" / "okular.desktop", entryText("Name=Okular\n"));
    writeFile(system / "a" / "b" / "c.desktop", entryText("Name=Nested\n"));
    // The text is a valid entry, so it is the file name's suffix alone that keeps it out.
    writeFile(system / "readme.txt", entryText("Name=Not an entry\n"));
    writeFile(system / "mimeinfo.cache", "[MIME Cache]\n");

    EXPECT_EQ(index.entry("org.kde.kate")->localizedName, "My Kate");
    EXPECT_EQ(index.entry("gimp"), std::nullopt);
    EXPECT_EQ(index.entry("kde4-okular")->localizedName, "Okular");
    EXPECT_EQ(index.entry("a-b-c")->localizedName, "Nested");
    // Neither the bare file name of a nested entry nor an id with its suffix is accepted.
    EXPECT_EQ(index.entry("okular"), std::nullopt);
    EXPECT_EQ(index.entry("readme"), std::nullopt);
    EXPECT_EQ(index.entry("org.kde.kate.desktop"), std::nullopt);
}

TEST_F(DesktopEntryIndexTest, MatchesARunningApplicationInOrder)
{
    // Several entries can fit one application here, so that the table below shows which property
    // wins.
    writeFile(system / "by-wm-class.desktop", entryText("Name=By class\nStartupWMClass=Navigator\n"));
    writeFile(system / "by-wm-instance.desktop", entryText("Name=By instance\nStartupWMClass=navigator-instance\n"));
    writeFile(system / "Terminal.desktop", entryText("Name=Terminal\nExec=xterm\n"));
    writeFile(system / "org.kde.kate.desktop", entryText("Name=Kate\nExec=kate -b %U\n"));
    writeFile(system / "org.gnome.Calculator.desktop", entryText("Name=Calculator\n"));
    writeFile(system / "editor.desktop", entryText("Name=Editor\nExec=\"/opt/Edit Tool/bin/edit-tool\" %F\n"));

    struct Case {
        std::optional<std::string> windowClass;
        std::optional<std::string> instance;
        std::optional<std::string> executable;
        std::optional<std::string> expectedID;
    };
    // The first row could match three entries, and StartupWMClass equal to the window class wins.
    // Ids are compared without regard to case, either whole or by their last part after a dot,
    // with the class ahead of the instance: "terminal" beats "kate" in the fourth row. The
    // executable is used when class and instance find nothing, and is compared with the file name
    // of the Exec program, so edit-tool finds the editor while the folder name Edit Tool does not.
    const std::vector<Case> cases = {
        {"Navigator", "navigator-instance", "xterm", "by-wm-class"},
        {"Other", "navigator-instance", "xterm", "by-wm-instance"},
        // StartupWMClass compares exactly.
        {"navigator", std::nullopt, std::nullopt, std::nullopt},
        {"terminal", "kate", "edit-tool", "Terminal"},
        {"Other", "TERMINAL", std::nullopt, "Terminal"},
        {"Kate", "kate", "xterm", "org.kde.kate"},
        {"calculator", std::nullopt, std::nullopt, "org.gnome.Calculator"},
        // The id's last part, not any part.
        {"gnome", "org", std::nullopt, std::nullopt},
        {"Unknown", "unknown", "edit-tool", "editor"},
        {"Unknown", "unknown", "kate", "org.kde.kate"},
        {std::nullopt, std::nullopt, "xterm", "Terminal"},
        {"", "", "", std::nullopt},
        {"Unknown", "unknown", "Edit Tool", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto found = index.match(testCase.windowClass, testCase.instance, testCase.executable);
        // Only the ids are compared, with no match on either side expressed as an empty optional.
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, testCase.expectedID)
            << testCase.windowClass.value_or("-") << " " << testCase.instance.value_or("-") << " "
            << testCase.executable.value_or("-");
    }
}

TEST_F(DesktopEntryIndexTest, ReadsTheFoldersAgainOnAMissAtMostEveryTenSeconds)
{
    writeFile(system / "first.desktop", entryText("Name=First\n"));
    // This first lookup reads the folders, and the ten seconds count from here.
    ASSERT_TRUE(index.entry("first"));

    writeFile(home / "second.desktop", entryText("Name=Second\n"));
    clock.advance(9s);
    // Nine seconds after the reading a miss is answered from memory, by id as well as by match.
    EXPECT_EQ(index.entry("second"), std::nullopt);
    EXPECT_EQ(index.match("second", std::nullopt, std::nullopt), std::nullopt);

    // Ten seconds have now passed, so the next miss reads the folders again and starts a new
    // period.
    clock.advance(1s);
    EXPECT_EQ(index.entry("second")->localizedName, "Second");

    // A hit reads nothing; a miss five seconds after the last reading neither.
    writeFile(home / "third.desktop", entryText("Name=Third\n"));
    std::filesystem::remove(system / "first.desktop");
    clock.advance(5s);
    // The file is already deleted, but a known id is answered from memory without a look at the
    // disk.
    EXPECT_TRUE(index.entry("first"));
    EXPECT_EQ(index.match("third", std::nullopt, std::nullopt), std::nullopt);
    // Ten seconds after the second reading, the miss for "third" reads again. That reading
    // replaces the earlier contents, so the deleted first entry is gone as well.
    clock.advance(5s);
    EXPECT_EQ(index.match("third", std::nullopt, std::nullopt)->id, "third");
    EXPECT_EQ(index.entry("first"), std::nullopt);
}

TEST(DesktopEntryIndexEnvironmentTest, ReadsTheXdgFoldersAndTheLocale)
{
    struct Variable {
        const char* name;
        const char* value;
    };
    // Sets the variables, runs the body and restores what was there before. A null value unsets
    // the variable, which differs from setting it to an empty text. Failed EXPECT checks do not
    // leave the body early, so the restoring loop is still reached.
    const auto withEnvironment = [](const std::vector<Variable>& variables, const auto& body) {
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        for (const auto& [name, value] : variables) {
            const char* old = std::getenv(name);
            // Copied into a string at once, because the pointer from getenv may no longer hold
            // after the variable is changed.
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            value ? setenv(name, value, 1) : unsetenv(name);
        }
        body();
        for (const auto& [name, value] : saved) {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    };
    using Paths = std::vector<std::filesystem::path>;
    // With both XDG variables unset, the folders are the defaults of the XDG base directory rules,
    // and the user's own comes first.
    withEnvironment({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", nullptr}, {"XDG_DATA_DIRS", nullptr}}, [] {
        EXPECT_EQ(
            DesktopEntryIndex::applicationFoldersFromEnvironment(),
            (Paths{"/home/ada/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    });
    // XDG_DATA_HOME replaces the folder under HOME. Of the list, the empty and the relative parts
    // are left out, and the slash at the end of /b/ is not doubled.
    withEnvironment({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data"}, {"XDG_DATA_DIRS", "/a::relative:/b/"}}, [] {
        EXPECT_EQ(DesktopEntryIndex::applicationFoldersFromEnvironment(),
                  (Paths{"/data/applications", "/a/applications", "/b/applications"}));
    });
    // A relative XDG_DATA_HOME counts as if it were not set, so the folder under HOME is used
    // again.
    withEnvironment({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", ""}}, [] {
        EXPECT_EQ(
            DesktopEntryIndex::applicationFoldersFromEnvironment(),
            (Paths{"/home/ada/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    });
    // LC_MESSAGES is taken ahead of LANG when LC_ALL gives no locale; the next case shows LC_ALL
    // ahead of both.
    withEnvironment({{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
                    [] { EXPECT_EQ(DesktopEntryIndex::localeFromEnvironment(), "fr_FR.UTF-8"); });
    withEnvironment({{"LC_ALL", "sv_SE"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
                    [] { EXPECT_EQ(DesktopEntryIndex::localeFromEnvironment(), "sv_SE"); });
    withEnvironment({{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}},
                    [] { EXPECT_EQ(DesktopEntryIndex::localeFromEnvironment(), ""); });
}
