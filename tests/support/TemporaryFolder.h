#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <string_view>

// A folder that exists for one test and is deleted with everything in it afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() { dir_.setAutoRemove(true); }

    std::filesystem::path path() const { return std::filesystem::path(dir_.path().toStdString()); }
    std::filesystem::path operator/(std::string_view name) const { return path() / name; }

private:
    QTemporaryDir dir_;
};
