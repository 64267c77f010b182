#pragma once

// What the runtime asks of the settings window: bring it forward (the settings surface is
// presented, the window shown, raised and activated), tell whether the person sees it, and
// close it as the person would, so its close handling runs. Main thread only.
class SettingsWindowPresenting {
public:
    virtual ~SettingsWindowPresenting() = default;

    virtual bool isWindowVisible() const = 0;
    virtual void bringForward() = 0;
    virtual void close() = 0;
};
