#include "linux/LinuxTarrowPlatform.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"
#include "linux/QtSystemTrayStatusItem.h"

LinuxTarrowPlatform::LinuxTarrowPlatform(std::filesystem::path defaultsFile)
    : defaults_(defaultsFile), suites_(defaultsFile.parent_path()),
      desktopSettings_(TarrowMotionPreference::shared(), TarrowSystemAppearance::shared())
{
}

LinuxTarrowPlatform::~LinuxTarrowPlatform()
{
    suites_.flush();
    defaults_.flush();
}

TarrowModuleStorage::Opener LinuxTarrowPlatform::suiteOpener()
{
    return [this](const std::string& suiteName) { return suites_.open(suiteName); };
}

std::unique_ptr<TarrowStatusItem> LinuxTarrowPlatform::makeStatusItem()
{
    return std::make_unique<QtSystemTrayStatusItem>();
}
