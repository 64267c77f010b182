#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

class JsonFileUserDefaults;
class UserDefaults;

// The modules' defaults suites as JSON files: one JsonFileUserDefaults per suite, on
// "<suite>.json" in a folder, by default the folder of the application's defaults.json. A
// suite is opened on first use and kept, with its file, until the storage is destroyed, which
// waits for the suites' last writes. Its open() is what TarrowModuleStorage installs.
// Main thread only.
class JsonFileModuleStorage {
public:
    // The folder of JsonFileUserDefaults::standardFile().
    JsonFileModuleStorage();
    explicit JsonFileModuleStorage(std::filesystem::path folder);
    ~JsonFileModuleStorage();

    JsonFileModuleStorage(const JsonFileModuleStorage&) = delete;
    JsonFileModuleStorage& operator=(const JsonFileModuleStorage&) = delete;

    // The suite's store; nullptr for a name that is not one file name ("", ".", "..", or one
    // holding "/" or a NUL), or whose file another store of this process already holds.
    UserDefaults* open(const std::string& suiteName);

    // Waits until every change to every open suite is on disk.
    void flush();

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::unique_ptr<JsonFileUserDefaults>, std::less<>> suites_;
};
