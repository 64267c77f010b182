/*
 * Hands out one JSON-backed store per suite name, making it on the first request and returning the
 * same pointer afterwards. The map owns the stores, so those pointers end with this object. A
 * refused name or a file claimed elsewhere leaves nothing in the map, so a later call tries again.
 */
#include "linux/JsonFileModuleStorage.h"

#include "linux/JsonFileUserDefaults.h"

#include <QtGlobal>

#include <stdexcept>

namespace {

bool isOneFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\0') == std::string::npos;
}

} // namespace

JsonFileModuleStorage::JsonFileModuleStorage()
    : JsonFileModuleStorage(JsonFileUserDefaults::standardFile().parent_path())
{
}

JsonFileModuleStorage::JsonFileModuleStorage(std::filesystem::path folder) : folder_(std::move(folder)) {}

JsonFileModuleStorage::~JsonFileModuleStorage() = default;

UserDefaults* JsonFileModuleStorage::open(const std::string& suiteName)
{
    if (const auto held = suites_.find(suiteName); held != suites_.end()) {
        return held->second.get();
    }
    if (!isOneFileName(suiteName)) {
        qWarning("JsonFileModuleStorage: the suite name \"%s\" is not a file name", suiteName.c_str());
        return nullptr;
    }
    // The store's constructor throws logic_error when its file is already claimed in this process;
    // other exceptions pass to the caller.
    try {
        auto suite = std::make_unique<JsonFileUserDefaults>(folder_ / (suiteName + ".json"));
        return suites_.emplace(suiteName, std::move(suite)).first->second.get();
    } catch (const std::logic_error&) {
        qWarning("JsonFileModuleStorage: the file of suite \"%s\" is held by another store", suiteName.c_str());
        return nullptr;
    }
}

void JsonFileModuleStorage::flush()
{
    for (auto& [name, suite] : suites_) {
        suite->flush();
    }
}
