#pragma once

#include "TarrowAnimation/TarrowFrameClock.h"
#include "TarrowSurface/Tarrow.h"
#include "linux/BootTimeClock.h"
#include "linux/qt/QtTarrowScreens.h"
#include "linux/x11/X11TarrowPanelWindowFactory.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

// The panel with placeholder content on the X display Qt runs on, in any state and chrome
// form, for screenshots: a white desktop window lies below it so the black chrome shows.
// The notch form is drawn on a screen that pretends to have a 200 × 32 camera housing.
// The compact slots and the expanded area hold coloured blocks and a title unless the options
// build other views for them.
class PanelDemo {
public:
    using ViewFactory = std::function<std::unique_ptr<QWidget>(TarrowFrameClock&)>;

    struct Options {
        bool notch = false;
        bool accessory = false;
        ViewFactory compactLeading;
        ViewFactory compactTrailing;
        ViewFactory expanded;
        // The clock the panel moves on, which the test then advances; absent: the real one.
        Clock* clock = nullptr;
    };

    explicit PanelDemo(Options options);
    ~PanelDemo();

    // Moves to the state and waits until it has settled.
    void show(TarrowState state);
    // The top of the screen as the panel draws it now, over a white desktop.
    QImage screenshot(int height = 300) const;

    Tarrow& tarrow() { return *tarrow_; }
    TarrowFrameClock& frameClock() { return frameClock_; }

    // Runs the event loop for a while.
    static void wait(int milliseconds);

private:
    class NotchedScreens;

    BootTimeClock bootTimeClock_;
    Clock& clock_;
    TarrowFrameClock frameClock_;
    QtTarrowScreens qtScreens_;
    std::unique_ptr<TarrowScreens> screens_;
    X11TarrowPanelWindowFactory windows_;
    std::unique_ptr<QWidget> desktop_;
    std::unique_ptr<Tarrow> tarrow_;
};
