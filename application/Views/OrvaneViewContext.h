#pragma once

#include "Plugins/Core/OrvanePluginExecution.h"
#include "Support/Clock.h"
#include "Support/Date.h"

#include <QWidget>

#include <functional>
#include <memory>

class BrowserOpening;
class PlainTextPasteboard;
class TarrowFrameClock;

// What the result views need of the world around them, made once by the runtime for the views
// it installs and handed down to every view they build: the clock every wait uses, the frame
// clock every animation moves on, the wall-clock date animated drawings are computed from (so
// all of them on screen run in step), the clipboard, the link opener and the maker of the
// plug-in bar under a finished result. The objects it refers to outlive every view.
struct OrvaneViewContext {
    // Makes the plug-in action bar for one finished result; nullptr when it has nothing to show.
    using PluginBarFactory = std::function<std::unique_ptr<QWidget>(const OrvanePluginExecution&)>;

    Clock& clock;
    TarrowFrameClock& frameClock;
    std::function<Date()> currentDate;
    PlainTextPasteboard& pasteboard;
    BrowserOpening& linkOpener;
    PluginBarFactory pluginBarFactory;

    std::unique_ptr<QWidget> makePluginBar(const OrvanePluginExecution& execution) const
    {
        return pluginBarFactory ? pluginBarFactory(execution) : nullptr;
    }
};
