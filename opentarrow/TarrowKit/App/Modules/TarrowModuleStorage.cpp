/*
 * Holds one opener for the process in a function-local static, created on first use; open() asks
 * it for each suite and falls back to the standard store on nullptr.
 */
#include "TarrowKit/App/Modules/TarrowModuleStorage.h"

#include "TarrowKit/App/TarrowPreferenceStorage.h"

namespace {

TarrowModuleStorage::Opener& installedOpener()
{
    static TarrowModuleStorage::Opener opener;
    return opener;
}

} // namespace

namespace TarrowModuleStorage {

void install(Opener opener)
{
    installedOpener() = std::move(opener);
}

UserDefaults& open(const std::string& suiteName)
{
    if (const Opener& opener = installedOpener()) {
        if (UserDefaults* suite = opener(suiteName)) {
            return *suite;
        }
    }
    return TarrowPreferenceStorage::defaults();
}

} // namespace TarrowModuleStorage
