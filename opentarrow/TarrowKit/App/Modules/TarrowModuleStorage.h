#pragma once

#include <functional>
#include <string>

class UserDefaults;

// Where each module's own defaults suite ("opentarrow.module." + the module's id) lives. The
// platform installs an opener per process, before the first module is built; the opener owns
// the stores it hands out and keeps them for the process. Without an opener, or when it
// cannot open a suite, a module's suite is the shell's standard store
// (TarrowPreferenceStorage::defaults()). Main thread only.
namespace TarrowModuleStorage {

// The store of one suite, or nullptr when the suite cannot be opened.
using Opener = std::function<UserDefaults*(const std::string& suiteName)>;

// A later install replaces the earlier opener; an empty one removes it.
void install(Opener opener);

// The suite's store, or the standard store when it cannot be opened.
UserDefaults& open(const std::string& suiteName);

} // namespace TarrowModuleStorage
