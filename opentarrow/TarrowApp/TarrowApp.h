#pragma once

#include "TarrowApp/TarrowAreaViews.h"
#include "TarrowApp/TarrowPlatform.h"
#include "TarrowKit/App/Modules/TarrowHostConfiguration.h"
#include "TarrowKit/App/TarrowConfiguration.h"
#include "TarrowKit/App/TarrowViewBuilder.h"

#include <functional>
#include <memory>

class AppDelegate;

// The entry of a panel application. Each `main` makes the QApplication unless the caller made
// it (closing the last window does not end it), then the platform bundle, then the host's configuration, then the
// delegate, and runs the event loop until the application quits (SIGTERM and SIGINT quit it
// too, with 0). It returns the loop's status, after taking the shell down: status item,
// coordinator and surface, registry, then the bundle (preferences written out). The areas come
// from `areaViews`; without it they are the module routers. Call from the thread that runs main().
namespace TarrowApp {

using MakeHost = std::function<TarrowHostConfiguration(TarrowPlatform& platform)>;
using MakeConfiguration = std::function<TarrowConfiguration(TarrowPlatform& platform)>;

int main(int argc, char* argv[], TarrowHostConfiguration host, const TarrowPlatform::Factory& makePlatform,
         TarrowAreaViews areaViews = {});
// One module showing `configuration`.
int main(int argc, char* argv[], TarrowConfiguration configuration, const TarrowPlatform::Factory& makePlatform,
         TarrowAreaViews areaViews = {});
// Calls `makeConfiguration` with the bundle, once its preferences store is installed, and
// shows what it returns as one module.
int main(int argc, char* argv[], MakeConfiguration makeConfiguration, const TarrowPlatform::Factory& makePlatform,
         TarrowAreaViews areaViews = {});
// The default configuration with `home` as its home view.
int main(int argc, char* argv[], TarrowViewBuilder home, const TarrowPlatform::Factory& makePlatform,
         TarrowAreaViews areaViews = {});

// All of the start but the application object and the loop: installs the bundle's preferences
// store, keyboard mapping and suite opener, asks the platform for no dock presence, calls
// `makeHost`, builds the delegate over the default surface, hands the panel window to the file
// picker and finishes launching. The bundle must outlive the delegate. Main thread only: called
// from another thread it stops the process.
std::unique_ptr<AppDelegate> launch(TarrowPlatform& platform, const MakeHost& makeHost, TarrowAreaViews areaViews = {});

} // namespace TarrowApp
