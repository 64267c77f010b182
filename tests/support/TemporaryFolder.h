#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// A folder that exists for one test and is deleted with everything in it afterwards, also files
// whose names are not UTF-8 (Qt's own removal cannot name those, and would leave the folder).
class TemporaryFolder {
public:
    TemporaryFolder() { dir_.setAutoRemove(false); }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path(), ignored);
    }

    std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path operator/(std::string_view name) const { return path() / name; }

private:
    QTemporaryDir dir_;
};
