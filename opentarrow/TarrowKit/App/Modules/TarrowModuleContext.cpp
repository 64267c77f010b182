/*
 * Assembles a module's environment from its descriptor. The id picks both the defaults suite and
 * the folder path, through suiteName and containerURL; makeDefault joins these with a service
 * registry, and the constructor just stores the result.
 */
#include "TarrowKit/App/Modules/TarrowModuleContext.h"

#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/Modules/TarrowModuleStorage.h"
#include "TarrowKit/App/TarrowFilePickerKey.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"

#include <QGuiApplication>
#include <QStandardPaths>

// `defaults` is kept as a reference, so the store must outlive the context.
TarrowModuleContext::TarrowModuleContext(TarrowModuleDescriptor descriptor, UserDefaults& defaults,
                                         std::shared_ptr<AppServices> services, std::filesystem::path containerURL)
    : descriptor_(std::move(descriptor)), defaults_(defaults), services_(std::move(services)),
      containerURL_(std::move(containerURL))
{
}

std::string TarrowModuleContext::suiteName(const std::string& moduleID)
{
    return "opentarrow.module." + moduleID;
}

std::filesystem::path TarrowModuleContext::containerURL(const std::string& moduleID)
{
    // Never the shared temporary folder: other users could read or plant a module's files.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt gives an empty string when it cannot determine a location.
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    QString applicationID = QGuiApplication::desktopFileName();
    if (applicationID.isEmpty()) {
        applicationID = QStringLiteral("OpenTarrow");
    }
    // With the base "/data", no desktop file name and the id "notes", this gives
    // "/data/OpenTarrow/Modules/notes". An id starting with "/" would replace the whole path
    // before it, which is why the registry refuses one.
    return std::filesystem::path(base.toStdString()) / applicationID.toStdString() / "Modules" / moduleID;
}

std::shared_ptr<TarrowModuleContext>
TarrowModuleContext::makeDefault(const TarrowModuleDescriptor& descriptor,
                                 std::shared_ptr<TarrowPresentationPinning> presentationPinning,
                                 std::shared_ptr<TarrowFilePresenting> filePicker)
{
    // A new AppServices for each context keeps one module's registrations apart from another's,
    // though the broker and picker passed in may be shared.
    auto services = std::make_shared<AppServices>();
    services->register_<TarrowPresentationPinningKey>(std::move(presentationPinning));
    services->register_<TarrowFilePickerKey>(std::move(filePicker));
    return std::make_shared<TarrowModuleContext>(descriptor, TarrowModuleStorage::open(suiteName(descriptor.id())),
                                                 std::move(services), containerURL(descriptor.id()));
}
