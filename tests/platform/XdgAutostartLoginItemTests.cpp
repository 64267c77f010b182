/*
 * Runs the login item against a temporary autostart folder and checks the desktop entry it writes,
 * reads, amends and removes. The status follows from what the entry file says, so many tests write
 * that file by hand and then ask for the status. Others let the item write the file and pass it to
 * desktop-file-validate, which has to be installed for them to pass. Each test begins without an
 * autostart folder, and failed registrations are expected as LoginItemError.
 */
#include "linux/desktop/XdgAutostartLoginItem.h"

#include "linux/DesktopEntryKeyFile.h"
#include "Support/FileOperations.h"

#include "Ports/LoginItemError.h"

#include "TemporaryFolder.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

void writeAutostartFile(const std::filesystem::path& file, const std::string& text)
{
    // The autostart folder does not exist at the start of a test. Binary mode keeps the line
    // endings exactly as the cases spell them.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// desktop-file-validate's verdict on a file: its output, empty when it accepts it.
std::optional<std::string> validationProblems(const std::filesystem::path& file)
{
    QProcess validator;
    // Puts both output streams into one text, so a complaint is reported whichever stream it was
    // written to.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start("desktop-file-validate", {QString::fromStdString(file.string())});
    // Also false when the tool could not be started. That is returned as a problem, so a missing
    // validator fails the test instead of passing unnoticed.
    if (!validator.waitForFinished(10'000)) {
        return "desktop-file-validate did not run";
    }
    // The exit code decides alone: whatever the tool prints while returning 0 is dropped.
    if (validator.exitStatus() == QProcess::NormalExit && validator.exitCode() == 0) {
        return std::nullopt;
    }
    return validator.readAll().toStdString();
}

// Members are initialised in the order they are declared: the item needs the folder and the
// program path above it, so the order must stay. The temporary folder is destroyed last.
class XdgAutostartLoginItemTest : public testing::Test {
protected:
    TemporaryFolder folder;
    std::filesystem::path autostart = folder / "config" / "autostart";
    std::string program = "/usr/lib/orvane/orvane";
    XdgAutostartLoginItem item{autostart, program};
};

TEST(XdgAutostartExecTest, QuotesAndEscapesThePath)
{
    // Two layers of escaping add up. Inside the quotes a quote, backtick, dollar sign or backslash
    // gets a backslash before it, and then the desktop entry's string rules double every
    // backslash. So a dollar sign ends up behind two backslashes, and a single backslash becomes
    // four. A percent sign is doubled, because Exec uses it for field codes. Relative and empty
    // paths, control characters (0x7f among them) and bytes that are not UTF-8 have no value at
    // all.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/usr/bin/orvane", R"("/usr/bin/orvane")"},
        {"/opt/My Apps/orvane", R"("/opt/My Apps/orvane")"},
        {"/opt/$HOME/orvane", R"("/opt/\\$HOME/orvane")"},
        {"/opt/100%/orvane", R"("/opt/100%%/orvane")"},
        {"/opt/a\"b`c/orvane", R"("/opt/a\\"b\\`c/orvane")"},
        {"/opt/back\\slash/orvane", R"("/opt/back\\\\slash/orvane")"},
        {"/opt/Ünïcödé/orvane", R"("/opt/Ünïcödé/orvane")"},
        {"orvane", std::nullopt},
        {"", std::nullopt},
        {"/opt/tab\there/orvane", std::nullopt},
        {"/opt/line\nbreak/orvane", std::nullopt},
        {"/opt/\x7f/orvane", std::nullopt},
        {"/opt/\xff\xfe/orvane", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(XdgAutostartLoginItem::execValue(path), expected) << path;
    }
}

TEST_F(XdgAutostartLoginItemTest, RegistersAnEntryTheDesktopAcceptsForAwkwardPaths)
{
    for (const std::string path :
         {"/opt/My Apps/orvane", "/opt/$HOME/or`vane", "/opt/100%/orvane", "/opt/a\"quote/back\\slash/orvane"}) {
        // All rounds share one autostart folder, so each must remove its entry at the end for the
        // next to begin as not registered.
        XdgAutostartLoginItem awkward(autostart, path);
        ASSERT_EQ(awkward.status(), LoginItemStatus::notRegistered) << path;
        awkward.registerLoginItem();
        EXPECT_EQ(awkward.status(), LoginItemStatus::enabled) << path;
        EXPECT_EQ(validationProblems(awkward.entryFile()), std::nullopt) << path;
        struct stat status {};
        ASSERT_EQ(::stat(awkward.entryFile().c_str(), &status), 0);
        // The mask drops the file type and keeps the permission and special bits, so the mode must
        // be exactly 0644.
        EXPECT_EQ(status.st_mode & 07777, 0644u);
        // Another program's entry under the same name is not ours.
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << path;
        awkward.unregisterLoginItem();
        EXPECT_FALSE(std::filesystem::exists(awkward.entryFile()));
        EXPECT_EQ(awkward.status(), LoginItemStatus::notRegistered);
    }
}

TEST_F(XdgAutostartLoginItemTest, APathNoExecLineCanNameIsNotFound)
{
    // In the last path 0xc3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one.
    for (const std::string path : {"/opt/tab\there/orvane", "relative/orvane", "/opt/\xc3\x28/orvane"}) {
        XdgAutostartLoginItem unusable(autostart, path);
        // A path without an Exec value is notFound, not merely notRegistered. Registering must
        // throw before it touches the disk, so not even the autostart folder may appear.
        EXPECT_EQ(unusable.status(), LoginItemStatus::notFound) << path;
        EXPECT_THROW(unusable.registerLoginItem(), LoginItemError);
        EXPECT_FALSE(std::filesystem::exists(autostart));
    }
}

TEST_F(XdgAutostartLoginItemTest, OnlyAnActiveApplicationEntryForThisProgramCountsAsEnabled)
{
    // Taking the value without a check is fine here, since the fixture's path is absolute and
    // plain.
    const std::string exec = "Exec=" + *XdgAutostartLoginItem::execValue(program) + "\n";
    // The first case is the plain enabled entry, and the others depart from it. The second shows
    // that Exec is compared by the program it names: without quotes and with an argument it still
    // counts. A missing X-GNOME-Autostart-enabled counts as switched on, while a missing Type does
    // not count as Application. The right keys under another group's header do not count either.
    const std::vector<std::pair<std::string, LoginItemStatus>> cases = {
        {"[Desktop Entry]\nType=Application\n" + exec, LoginItemStatus::enabled},
        {"[Desktop Entry]\nType=Application\nExec=" + program + " --quiet\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=true\n" + exec, LoginItemStatus::enabled},
        {"[Desktop Entry]\nType=Application\nHidden=true\n" + exec, LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nType=Application\nX-GNOME-Autostart-enabled=false\n" + exec, LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nType=Link\n" + exec, LoginItemStatus::notRegistered},
        {"[Desktop Entry]\n" + exec, LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/other\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nType=Application\n", LoginItemStatus::notRegistered},
        {"[Other Group]\nType=Application\n" + exec, LoginItemStatus::notRegistered},
        {"not a desktop entry", LoginItemStatus::notRegistered},
    };
    for (const auto& [text, expected] : cases) {
        writeAutostartFile(item.entryFile(), text);
        EXPECT_EQ(item.status(), expected) << text;
    }
    // With no file at all the answer is the same as for a switched-off entry.
    std::filesystem::remove(item.entryFile());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // Unregistering what is not there succeeds; registering replaces a switched-off entry.
    EXPECT_NO_THROW(item.unregisterLoginItem());
    // Hidden=true would keep the entry off, so becoming enabled shows that registering did not
    // leave that line in force.
    writeAutostartFile(item.entryFile(), "[Desktop Entry]\nType=Application\nHidden=true\n" + exec);
    item.registerLoginItem();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

// A desktop skips an entry whose TryExec program is gone: the entry names this program there,
// as a plain string.
TEST_F(XdgAutostartLoginItemTest, TheEntryNamesTheProgramAsItsTryExec)
{
    for (const std::string& path :
         std::vector<std::string>{program, "/opt/My Apps/orvane", "/opt/back\\slash/orvane"}) {
        XdgAutostartLoginItem named(autostart, path);
        named.registerLoginItem();
        // The entry was registered just above, so the file is there to be read.
        const auto entry = DesktopEntryKeyFile::parse(*readFileIfPresent(named.entryFile()));
        ASSERT_TRUE(entry) << path;
        // Unlike Exec, the value carries no quotes: the path with a space must come back bare, and
        // the one with a backslash must come back with just that one.
        EXPECT_EQ(entry->value("TryExec"), path);
        EXPECT_EQ(validationProblems(named.entryFile()), std::nullopt) << path;
    }
}

// At start an enabled entry without TryExec (an earlier version's) gains that one line, right
// under its group's header; every other line stays as the person left it, and so does its
// mode. An entry with a TryExec of any kind, one the person switched off in the
// desktop's settings, or another program's, stays byte for byte.
TEST_F(XdgAutostartLoginItemTest, AtStartAnEnabledEntryGainsOnlyItsTryExecLine)
{
    // Both lines are spelled out by hand, which works because the fixture's path has no character
    // that needs escaping.
    const std::string exec = "Exec=\"" + program + "\"";
    const std::string tryExec = "TryExec=" + program;
    const std::string earlier =
        "[Desktop Entry]\nType=Application\nName=Orvane\n" + exec + "\nX-GNOME-Autostart-enabled=true\n";
    // The person's lines test the place and the group: the new line goes below the header, not at
    // the top of the file, and the TryExec in the action group does not count as the entry's own.
    // With Windows line endings the added line ends in the same way, and the last line still has
    // no ending. A TryExec with spaces around its equals sign, or with an empty value, counts as
    // present, so those two files stay as they are.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"as an earlier version wrote it", earlier,
         "[Desktop Entry]\n" + tryExec + "\nType=Application\nName=Orvane\n" + exec
             + "\nX-GNOME-Autostart-enabled=true\n"},
        {"with the person's lines",
         "# started late\n[Desktop Entry]\nType=Application\nName=My summaries\nName[de]=Zusammenfassungen\n" + exec
             + " --quiet\nX-GNOME-Autostart-Delay=10\n\n[Desktop Action quiet]\nName=Quiet\nTryExec=/usr/bin/other\n",
         "# started late\n[Desktop Entry]\n" + tryExec
             + "\nType=Application\nName=My summaries\nName[de]=Zusammenfassungen\n" + exec
             + " --quiet\nX-GNOME-Autostart-Delay=10\n\n[Desktop Action quiet]\nName=Quiet\nTryExec=/usr/bin/other\n"},
        {"with Windows line endings and no last one", "[Desktop Entry]\r\nType=Application\r\n" + exec,
         "[Desktop Entry]\r\n" + tryExec + "\r\nType=Application\r\n" + exec},
        {"with a TryExec already",
         "[Desktop Entry]\nType=Application\nTryExec = /opt/orvane\n" + exec + "\nX-GNOME-Autostart-Delay=10\n",
         "[Desktop Entry]\nType=Application\nTryExec = /opt/orvane\n" + exec + "\nX-GNOME-Autostart-Delay=10\n"},
        {"with an empty TryExec", "[Desktop Entry]\nType=Application\nTryExec=\n" + exec + "\n",
         "[Desktop Entry]\nType=Application\nTryExec=\n" + exec + "\n"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        writeAutostartFile(item.entryFile(), testCase.before);
        // A mode other than the 0644 that registering gives, so a rewrite that did not carry the
        // mode over would be noticed.
        std::filesystem::permissions(item.entryFile(), std::filesystem::perms(0600));
        item.rewriteEarlierEntry();
        EXPECT_EQ(readFileIfPresent(item.entryFile()), testCase.after);
        EXPECT_EQ(std::filesystem::status(item.entryFile()).permissions(), std::filesystem::perms(0600));
        EXPECT_EQ(item.status(), LoginItemStatus::enabled);
        // The second call finds the TryExec line the first one added, and must not add another.
        item.rewriteEarlierEntry();
        EXPECT_EQ(readFileIfPresent(item.entryFile()), testCase.after) << "a current entry is left alone";
    }

    // The loop left another case's text in the file, so the earlier entry is written again and
    // amended before the validator sees it.
    writeAutostartFile(item.entryFile(), earlier);
    item.rewriteEarlierEntry();
    EXPECT_EQ(validationProblems(item.entryFile()), std::nullopt);

    // The first text adds Hidden=true to the entry's only group, the second is switched off
    // through the GNOME key, and the third starts another program. None of them counts as enabled,
    // so none gains the line.
    for (const std::string& kept : std::vector<std::string>{
             earlier + "Hidden=true\n",
             "[Desktop Entry]\nType=Application\nName=Orvane\nExec=\"" + program
                 + "\"\nX-GNOME-Autostart-enabled=false\n",
             "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n",
         }) {
        writeAutostartFile(item.entryFile(), kept);
        item.rewriteEarlierEntry();
        EXPECT_EQ(readFileIfPresent(item.entryFile()), kept);
    }
    std::filesystem::remove(item.entryFile());
    // With no file present the call must neither throw nor register the program on its own.
    item.rewriteEarlierEntry();
    EXPECT_FALSE(std::filesystem::exists(item.entryFile())) << "no entry is made";
}

TEST_F(XdgAutostartLoginItemTest, AFolderThatCannotBeWrittenGivesTheSystemsReason)
{
    // A file where a folder on the way should be.
    writeAutostartFile(folder / "config", "");
    // A try block instead of EXPECT_THROW, because the error's description is checked as well.
    // FAIL ends the test when nothing was thrown.
    try {
        item.registerLoginItem();
        FAIL() << "registered below a file";
    } catch (const LoginItemError& error) {
        // The path leads through "config", which is a plain file here, so the system answers
        // ENOTDIR, and its text must reach the caller unchanged.
        EXPECT_EQ(error.description(), std::strerror(ENOTDIR));
    }
    // The same blocked path must not make the status query throw; it just finds no entry.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    // Root may write whatever the mode says, so the second half cannot fail as intended there. The
    // first half has been checked by now.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "folder modes do not hold back root";
    }
    const auto readOnly = folder / "read-only" / "autostart";
    std::filesystem::create_directories(readOnly);
    // Read and execute without write: the folder can be entered and searched, so the status query
    // works, but creating a file in it gives EACCES.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    XdgAutostartLoginItem locked(readOnly, program);
    try {
        locked.registerLoginItem();
        FAIL() << "registered in a read-only folder";
    } catch (const LoginItemError& error) {
        EXPECT_EQ(error.description(), std::strerror(EACCES));
    }
    EXPECT_EQ(locked.status(), LoginItemStatus::notRegistered);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

} // namespace
