#pragma once

#include "TarrowKit/App/Modules/TarrowModuleDescriptor.h"

#include <filesystem>
#include <memory>
#include <string>

class AppServices;
class TarrowFilePresenting;
class TarrowPresentationPinning;
class UserDefaults;

// One module's environment: its descriptor, its own defaults suite, its service registry and
// the folder for its own files. Fixed when made; lives as long as its module instance.
class TarrowModuleContext {
public:
    TarrowModuleContext(TarrowModuleDescriptor descriptor, UserDefaults& defaults,
                        std::shared_ptr<AppServices> services, std::filesystem::path containerURL);

    // The suite "opentarrow.module.<id>" through TarrowModuleStorage; the folder
    // <data folder>/<application id>/Modules/<id> (not created here); services holding the
    // broker and the picker.
    static std::shared_ptr<TarrowModuleContext>
    makeDefault(const TarrowModuleDescriptor& descriptor,
                std::shared_ptr<TarrowPresentationPinning> presentationPinning,
                std::shared_ptr<TarrowFilePresenting> filePicker);

    // "opentarrow.module." followed by the id.
    static std::string suiteName(const std::string& moduleID);
    // The user's data folder (else the per-user runtime folder), then the application id
    // (QGuiApplication::desktopFileName(), "OpenTarrow" when it is empty), "Modules" and the id.
    static std::filesystem::path containerURL(const std::string& moduleID);

    const TarrowModuleDescriptor& descriptor() const { return descriptor_; }
    UserDefaults& defaults() const { return defaults_; }
    const std::shared_ptr<AppServices>& services() const { return services_; }
    const std::filesystem::path& containerURL() const { return containerURL_; }

private:
    TarrowModuleDescriptor descriptor_;
    UserDefaults& defaults_;
    std::shared_ptr<AppServices> services_;
    std::filesystem::path containerURL_;
};
