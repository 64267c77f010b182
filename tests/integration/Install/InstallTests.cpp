// `cmake --install` of this build into a prefix of its own, as a person installs it: the desktop
// entries and file managers' actions start the program installed beside them and the entries pass
// desktop-file-validate, the icon they name is there at every size, the AppStream metadata passes
// appstreamcli, and the program is stripped, its debug information kept apart under lib/debug by
// build id.
#include "TemporaryFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output; // standard output and error
};

ToolRun runTool(const QString& program, const QStringList& arguments, const QString& workingFolder = {},
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(170000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAll().toStdString()};
    }
    return {process.exitCode(), process.readAll().toStdString()};
}

QString text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::string fileContents(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// The prefix holds the characters an Exec value must escape (a space, a `$` and a `%`), and is given
// relative to the working folder, where the entries must name it in full.
struct Installation {
    explicit Installation(const char* prefixName) : prefix(folder / prefixName)
    {
        install = runTool(INSTALL_CMAKE_PROGRAM, {"--install", INSTALL_BUILD_FOLDER, "--prefix", prefixName},
                          text(folder.path()));
    }
    TemporaryFolder folder;
    std::filesystem::path prefix;
    ToolRun install;
};

const Installation& installation()
{
    static const Installation installed("Orvane $HOME 100%");
    return installed;
}

std::map<std::string, std::string> desktopEntryKeys(const std::filesystem::path& entry)
{
    std::map<std::string, std::string> keys;
    std::ifstream stream(entry);
    for (std::string line; std::getline(stream, line);) {
        if (const auto equals = line.find('='); equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

// What a menu can show as the entry's label: each Name (the entry's, its actions' and profiles'),
// and a Tooltip, which libfm shows in the place of the name.
std::vector<std::string> shownLabels(const std::filesystem::path& entry)
{
    std::vector<std::string> labels;
    std::ifstream stream(entry);
    for (std::string line; std::getline(stream, line);) {
        for (const std::string key : {"Name=", "Tooltip="}) {
            if (line.starts_with(key)) {
                labels.push_back(line.substr(key.size()));
            }
        }
    }
    return labels;
}

// The program an Exec value starts: its first argument, with the key file's escapes, the doubled
// `%` and the quoting undone.
std::string execProgram(const std::string& exec)
{
    std::string unescaped;
    for (std::size_t index = 0; index < exec.size(); ++index) {
        if (exec[index] == '\\' && index + 1 < exec.size() && exec[index + 1] == '\\') {
            ++index;
        }
        unescaped += exec[index];
    }
    std::string program;
    if (unescaped.empty() || unescaped.front() != '"') {
        return unescaped.substr(0, unescaped.find(' '));
    }
    for (std::size_t index = 1; index < unescaped.size() && unescaped[index] != '"'; ++index) {
        if (unescaped[index] == '\\' && index + 1 < unescaped.size()) {
            ++index;
        } else if (unescaped[index] == '%' && index + 1 < unescaped.size() && unescaped[index + 1] == '%') {
            ++index;
        }
        program += unescaped[index];
    }
    return program;
}

std::string readelf(const QStringList& arguments)
{
    const ToolRun run = runTool("readelf", arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// The applications' entries hand files over to be offered in the panel, and say so where "Open
// With" lists them; the file managers' per-file actions send them at once. Each shows one label
// wherever it is listed. Thunar offers its Send To entry for the types the entry names, matched
// exactly: every type of file, and none of a folder, a link or a device.
TEST(Install, TheDesktopEntriesAndFileManagerActionsStartTheInstalledProgramAndNameItsIcon)
{
    const Installation& installed = installation();
    ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output;
    enum class Validation { silent, passes, none };
    const struct {
        const char* entry;        // under share/
        const char* afterProgram; // what Exec holds after the program's path
        Validation validation;    // by desktop-file-validate; the actions of libfm, Dolphin and Nemo are other formats
        const char* label;        // what lists and menus show
    } cases[] = {
        {"applications/org.orvane.Orvane.desktop", " %F", Validation::silent, "Orvane"},
        {"applications/org.orvane.Orvane.SummarizeFiles.desktop", " %F", Validation::silent,
         "Orvane (Ask Before Summarizing)"},
        {"Thunar/sendto/org.orvane.Orvane.SummarizeFiles.desktop", " --summarize-files %F", Validation::passes,
         "Summarize with Orvane"},
        {"file-manager/actions/org.orvane.Orvane.SummarizeFiles.desktop", " --summarize-files %F", Validation::none,
         "Summarize with Orvane"},
        {"kio/servicemenus/org.orvane.Orvane.SummarizeFiles.desktop", " --summarize-files %F", Validation::none,
         "Summarize with Orvane"},
        {"nemo/actions/org.orvane.Orvane.SummarizeFiles.nemo_action", " --summarize-files %F", Validation::none,
         "Summarize with Orvane"},
    };
    for (const auto& row : cases) {
        const std::filesystem::path entry = installed.prefix / "share" / row.entry;
        ASSERT_TRUE(std::filesystem::exists(entry)) << row.entry;
        if (row.validation != Validation::none) {
            const ToolRun validation = runTool("desktop-file-validate", {text(entry)});
            EXPECT_EQ(validation.exitCode, 0) << row.entry << ": " << validation.output;
            if (row.validation == Validation::silent) {
                EXPECT_EQ(validation.output, "") << row.entry;
            }
        }

        EXPECT_EQ(shownLabels(entry), std::vector<std::string>{row.label}) << row.entry;
        std::map<std::string, std::string> keys = desktopEntryKeys(entry);
        EXPECT_EQ(keys.contains("Icon-Name") ? keys["Icon-Name"] : keys["Icon"], "org.orvane.Orvane") << row.entry;
        const std::string program = execProgram(keys["Exec"]);
        EXPECT_EQ(program, (installed.prefix / "bin/orvane").string()) << row.entry << ": " << keys["Exec"];
        EXPECT_TRUE(keys["Exec"].ends_with(std::string("\"") + row.afterProgram)) << row.entry << ": " << keys["Exec"];
        const ToolRun version = runTool(QString::fromStdString(program), {"--version"});
        EXPECT_EQ(version.exitCode, 0) << row.entry << ": " << version.output;
        EXPECT_TRUE(version.output.starts_with("Orvane ")) << row.entry << ": " << version.output;
    }

    std::map<std::string, std::string> thunar =
        desktopEntryKeys(installed.prefix / "share/Thunar/sendto/org.orvane.Orvane.SummarizeFiles.desktop");
    std::vector<std::string> types;
    for (std::size_t start = 0, end; (end = thunar["MimeType"].find(';', start)) != std::string::npos;
         start = end + 1) {
        types.push_back(thunar["MimeType"].substr(start, end - start));
    }
    for (const char* type : {"text/plain", "text/markdown", "application/octet-stream", "application/x-zerosize",
                             "application/pdf", "application/rtf", "image/png", "image/jpeg", "image/heif"}) {
        EXPECT_NE(std::ranges::find(types, type), types.end()) << type;
    }
    EXPECT_GT(types.size(), 500u);
    EXPECT_EQ(std::ranges::count_if(types, [](const std::string& type) { return type.starts_with("inode/"); }), 0);
}

// A desktop without a default for a type makes the first application that names it the default:
// a double click would open Orvane's panel where the person expects their editor. Both entries are
// listed among the applications a file manager's "Open With" dialog offers, and name no type.
TEST(Install, NeitherEntryBecomesTheDefaultForAnyTypeAndBothAreListed)
{
    // GLib passes over an entry whose program it cannot find, and takes a doubled `%` literally.
    static const Installation installed("usr");
    ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output;
    const std::filesystem::path applications = installed.prefix / "share/applications";
    for (const char* entry : {"org.orvane.Orvane.desktop", "org.orvane.Orvane.SummarizeFiles.desktop"}) {
        std::map<std::string, std::string> keys = desktopEntryKeys(applications / entry);
        EXPECT_NE(keys["NoDisplay"], "true") << entry;
        EXPECT_EQ(keys["Categories"], "Utility;") << entry;
    }

    const ToolRun cache = runTool("update-desktop-database", {text(applications)});
    ASSERT_EQ(cache.exitCode, 0) << cache.output;
    // Only this prefix's applications, and no person's choices.
    TemporaryFolder empty;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_DIRS", text(installed.prefix / "share"));
    environment.insert("XDG_DATA_HOME", text(empty.path()));
    environment.insert("XDG_CONFIG_HOME", text(empty.path()));
    environment.insert("XDG_CONFIG_DIRS", text(empty.path()));
    for (const char* type :
         {"text/plain", "text/markdown", "text/html", "application/rtf", "image/png", "image/jpeg"}) {
        const ToolRun mime = runTool("gio", {"mime", type}, {}, environment);
        EXPECT_EQ(mime.output.find("org.orvane"), std::string::npos) << type << ": " << mime.output;
    }
}

TEST(Install, TheIconIsTheMarkAsDrawnAndAtTheUsualSizes)
{
    const Installation& installed = installation();
    ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output;
    const std::filesystem::path hicolor = installed.prefix / "share/icons/hicolor";
    EXPECT_EQ(fileContents(hicolor / "scalable/apps/org.orvane.Orvane.svg"), fileContents(INSTALL_PRODUCT_MARK));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = fileContents(hicolor / folder / "apps/org.orvane.Orvane.png");
        ASSERT_GE(png.size(), 24u) << folder;
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << folder;
        const auto bigEndian = [&png](std::size_t offset) {
            return (static_cast<unsigned char>(png[offset]) << 24) | (static_cast<unsigned char>(png[offset + 1]) << 16)
                   | (static_cast<unsigned char>(png[offset + 2]) << 8) | static_cast<unsigned char>(png[offset + 3]);
        };
        EXPECT_EQ(bigEndian(16), size) << folder << " width";
        EXPECT_EQ(bigEndian(20), size) << folder << " height";
    }
}

TEST(Install, TheMetadataIsValidAndLaunchesTheApplicationsEntry)
{
    const Installation& installed = installation();
    ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output;
    const std::filesystem::path metadata = installed.prefix / "share/metainfo/org.orvane.Orvane.metainfo.xml";
    const ToolRun validation = runTool("appstreamcli", {"validate", "--no-net", text(metadata)});
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    const QRegularExpression launchable(R"(<launchable type="desktop-id">([^<]+)</launchable>)");
    const QRegularExpressionMatch match = launchable.match(QString::fromStdString(fileContents(metadata)));
    ASSERT_TRUE(match.hasMatch());
    EXPECT_TRUE(std::filesystem::exists(installed.prefix / "share/applications" / match.captured(1).toStdString()));
}

TEST(Install, TheProgramIsStrippedWithItsDebugInformationKeptApartByBuildId)
{
    const Installation& installed = installation();
    ASSERT_EQ(installed.install.exitCode, 0) << installed.install.output;
    const QString program = text(installed.prefix / "bin/orvane");
    const std::string sections = readelf({"--section-headers", "--wide", program});
    EXPECT_EQ(sections.find(".debug_"), std::string::npos);
    EXPECT_EQ(sections.find(".symtab"), std::string::npos);

    const QRegularExpression buildId("Build ID: ([0-9a-f]{2})([0-9a-f]+)");
    const QRegularExpressionMatch id = buildId.match(QString::fromStdString(readelf({"--notes", program})));
    ASSERT_TRUE(id.hasMatch());
    const std::string debugName = id.captured(2).toStdString() + ".debug";
    const std::filesystem::path debugFile =
        installed.prefix / "lib/debug/.build-id" / id.captured(1).toStdString() / debugName;
    ASSERT_TRUE(std::filesystem::exists(debugFile));
    EXPECT_NE(readelf({"--section-headers", "--wide", text(debugFile)}).find(".debug_info"), std::string::npos);
    EXPECT_NE(readelf({"--string-dump=.gnu_debuglink", program}).find(debugName), std::string::npos);
}

} // namespace
