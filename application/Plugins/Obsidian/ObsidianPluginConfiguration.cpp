/*
 * Keeps a folder path and a switch in step between published fields and UserDefaults, and derives
 * the plug-in's state from them. A path just chosen and one read back from storage pass the same
 * two tests, storablePath and then isExistingFolder. Resolving is split: folderOfBookmark touches
 * the file system but no member, while adoptResolvedFolder changes the fields, so a caller can run
 * the first on another thread and the second back on the main one.
 */
#include "Plugins/Obsidian/ObsidianPluginConfiguration.h"

#include "Plugins/Obsidian/ObsidianPluginError.h"
#include "Support/UnicodeText.h"
#include "Support/UserDefaults.h"

#include <sys/stat.h>

namespace {

// Any stat failure counts as no folder, whether the path is missing or a parent may not be
// entered. stat follows links, so a link to a folder passes.
bool isExistingFolder(const std::filesystem::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder's path as it is stored: absolute, well-formed UTF-8, without "." and ".."
// steps or a closing slash. Nothing when the text cannot name a folder that way.
std::optional<std::string> storablePath(std::string_view path)
{
    // A NUL is refused because c_str() would end there, and stat would then check a shorter path
    // than the one stored.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos || !isValidUtf8(path)) {
        return std::nullopt;
    }
    // The steps are removed by text alone, without asking the disk: "/data/./Old/../Notes/"
    // becomes "/data/Notes/", and the closing slash goes next. The root "/" has size 1 and keeps
    // its slash.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.size() > 1 && normal.back() == '/') {
        normal.pop_back();
    }
    return normal;
}

// The last component of a path, as a person names the folder; the root is "/".
std::string folderName(std::string_view path)
{
    // Without this, "/data/Notes/" would give an empty name, since nothing follows its last slash;
    // with it the name is "Notes".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos || path.size() == 1) {
        return std::string(path);
    }
    return std::string(path.substr(slash + 1));
}

} // namespace

ObsidianPluginConfiguration::ObsidianPluginConfiguration(UserDefaults& defaults)
    : defaults_(defaults), folderBookmark_(defaults.dataValue(folderBookmarkKey)),
      folderDisplayPath_(defaults.stringReading(folderDisplayPathKey)),
      automaticallySavesResults_(defaults.boolReading(automaticallySavesResultsKey))
{
    forwardWillChange(folderBookmark_);
    forwardWillChange(folderDisplayPath_);
    forwardWillChange(configurationIssue_);
    forwardWillChange(automaticallySavesResults_);
    validateStoredFolder();
}

template <typename T>
void ObsidianPluginConfiguration::forwardWillChange(Published<T>& property)
{
    willChangeForwarding_.push_back(property.observe([this](const T&) { willChange_ = std::monostate{}; }));
}

Subscription ObsidianPluginConfiguration::observeWillChange(std::function<void()> observer)
{
    return willChange_.observe([observer = std::move(observer)](const std::monostate&) { observer(); });
}

OrvanePluginState ObsidianPluginConfiguration::state() const
{
    // The issue is tested first because a folder that failed the start-up check keeps its bookmark
    // and display path, and would otherwise be reported as configured.
    if (configurationIssue()) {
        return {OrvanePluginState::Unavailable{*configurationIssue()}};
    }
    if (folderBookmark() && folderDisplayPath()) {
        return {OrvanePluginState::Configured{folderName(*folderDisplayPath())}};
    }
    return {OrvanePluginState::NeedsSetup{}};
}

bool ObsidianPluginConfiguration::hasStoredConfiguration() const
{
    // Either half is enough: a display path left without its bookmark gives NeedsSetup in state(),
    // yet true here.
    return folderBookmark().has_value() || folderDisplayPath().has_value();
}

void ObsidianPluginConfiguration::setFolder(const std::string& folderPath)
{
    const auto path = storablePath(folderPath);
    if (!path || !isExistingFolder(*path)) {
        throw ObsidianPluginError::folderUnavailable();
    }
    folderBookmark_ = *path;
    folderDisplayPath_ = *path;
    configurationIssue_ = std::nullopt;
    defaults_.trySet(folderBookmarkKey, UserDefaultsValue{UserDefaultsValue::Data{*path}});
    defaults_.trySet(folderDisplayPathKey, UserDefaultsValue{*path});
}

void ObsidianPluginConfiguration::disconnect()
{
    defaults_.remove(folderBookmarkKey);
    defaults_.remove(folderDisplayPathKey);
    folderBookmark_ = std::nullopt;
    folderDisplayPath_ = std::nullopt;
    configurationIssue_ = std::nullopt;
    automaticallySavesResults_ = false;
    defaults_.trySet(automaticallySavesResultsKey, UserDefaultsValue{false});
}

void ObsidianPluginConfiguration::setAutomaticallySavesResults(bool enabled)
{
    automaticallySavesResults_ = enabled;
    defaults_.trySet(automaticallySavesResultsKey, UserDefaultsValue{enabled});
}

std::filesystem::path ObsidianPluginConfiguration::resolveFolderURL()
{
    if (!folderBookmark()) {
        throw ObsidianPluginError::notConfigured();
    }
    auto folder = folderOfBookmark(*folderBookmark());
    adoptResolvedFolder(*folderBookmark(), folder);
    return folder;
}

std::filesystem::path ObsidianPluginConfiguration::folderOfBookmark(std::string_view bookmark)
{
    // A bookmark is stored only as a path `setFolder` accepted; anything else names no folder.
    const auto path = storablePath(bookmark);
    if (!path || !isExistingFolder(*path)) {
        throw ObsidianPluginError::folderUnavailable();
    }
    return *path;
}

void ObsidianPluginConfiguration::adoptResolvedFolder(std::string_view bookmark, const std::filesystem::path& folder)
{
    // An empty optional differs from every bookmark, so this one test covers both a disconnect and
    // a new choice made during the check.
    if (folderBookmark() != bookmark) {
        return;
    }
    if (folderDisplayPath() != folder.string()) {
        folderDisplayPath_ = folder.string();
        defaults_.trySet(folderDisplayPathKey, UserDefaultsValue{folder.string()});
    }
    configurationIssue_ = std::nullopt;
}

void ObsidianPluginConfiguration::validateStoredFolder()
{
    if (!folderBookmark()) {
        return;
    }
    try {
        resolveFolderURL();
    } catch (const ObsidianPluginError&) {
        // The issue is held in memory only and the stored folder is kept, so a folder that is back
        // at the next start counts as configured again without a new choice.
        configurationIssue_ = std::string(chooseFolderAgainMessage);
    }
}
