#pragma once

#include "TarrowKit/TarrowAppearance.h"
#include "TarrowKit/TarrowBackdrop.h"
#include "TarrowKit/TarrowFeedback.h"
#include "TarrowKit/TarrowPresentation.h"
#include "TarrowKit/TarrowPublisher.h"
#include "TarrowKit/TarrowScreen.h"
#include "TarrowKit/TarrowState.h"
#include "TarrowKit/TarrowTransitionConfiguration.h"

#include <QColor>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Everything the shell needs of the panel surface: its state and pointer situation and their
// changes, the moves between expanded, compact and hidden, the hooks it calls back, and the
// look, animations, screen choice and hover policy the shell sets. Main thread only.
class TarrowSurfaceDriving {
public:
    // Called on the main thread when the state becomes expanded, compact or hidden.
    using Hook = std::function<void()>;
    // Takes the dropped files as "file://" URLs; returns whether the host accepted them.
    using FileDropHandler = std::function<bool(const std::vector<std::string>& fileURLs)>;
    // The screen for a transition that names none; none leaves the choice to the surface.
    using ScreenProvider = std::function<std::optional<TarrowScreen>()>;

    virtual ~TarrowSurfaceDriving() = default;

    virtual TarrowState state() const = 0;
    virtual TarrowPublisher<TarrowState> statePublisher() = 0;
    // The pointer is inside the panel's interaction region.
    virtual bool isHovering() const = 0;
    virtual TarrowPublisher<bool> isHoveringPublisher() = 0;
    // A file drag is over the panel.
    virtual bool isDragInFlight() const = 0;
    virtual TarrowPublisher<bool> isDragInFlightPublisher() = 0;

    // Each move supersedes a running one and finishes when its own transition has run or was
    // superseded. Without a screen: the screen the screen provider gives, else the current one.
    virtual QCoro::Task<> expand(std::optional<TarrowScreen> screen) = 0;
    virtual QCoro::Task<> compact(std::optional<TarrowScreen> screen) = 0;
    // Removes the panel window.
    virtual QCoro::Task<> hide() = 0;

    virtual const Hook& onExpand() const = 0;
    virtual void setOnExpand(Hook hook) = 0;
    virtual const Hook& onCompact() const = 0;
    virtual void setOnCompact(Hook hook) = 0;
    virtual const Hook& onHide() const = 0;
    virtual void setOnHide(Hook hook) = 0;
    virtual const FileDropHandler& onFileDrop() const = 0;
    virtual void setOnFileDrop(FileDropHandler handler) = 0;
    virtual const ScreenProvider& screenProvider() const = 0;
    virtual void setScreenProvider(ScreenProvider provider) = 0;
    // When true, the pointer leaving the panel does not compact it.
    virtual bool staysExpandedOnHoverExit() const = 0;
    virtual void setStaysExpandedOnHoverExit(bool staysExpanded) = 0;

    // The grace after the expanded content changed size is running.
    virtual bool isLayoutGraceActive() const = 0;
    virtual TarrowPublisher<bool> isLayoutGraceActivePublisher() = 0;

    // Each of the looks below is set as a whole value and applies to a visible panel at once.
    virtual TarrowPresentation presentation() const = 0;
    virtual void setPresentation(TarrowPresentation presentation) = 0;
    // Absent: the desktop's own palette.
    virtual std::optional<TarrowAppearance> chromeAppearance() const = 0;
    virtual void setChromeAppearance(std::optional<TarrowAppearance> appearance) = 0;
    virtual const TarrowBackdrop& backdrop() const = 0;
    virtual void setBackdrop(TarrowBackdrop backdrop) = 0;
    virtual const TarrowTransitionConfiguration& transitionConfiguration() const = 0;
    virtual void setTransitionConfiguration(TarrowTransitionConfiguration configuration) = 0;

    // The panel window exists.
    virtual bool hasLiveWindow() const = 0;
    // Gives the panel window the keyboard, as the person asked for the panel, with the focus on
    // the expanded content, which passes it on to its first control; it goes back to the window
    // that had it as the panel leaves its expanded form. Nothing where it could not go back.
    virtual void takeKeyboardFocus() = 0;
    // Tells a screen reader `text` once, without moving the focus; nothing while the panel has
    // no window.
    virtual void announce(const std::string& text) = 0;
    // The state is (or, to its observers, is becoming) hidden only on the way to a visible one:
    // the hide between the two forms of a conversion, not a hide of the panel.
    virtual bool isPassingThroughHidden() const = 0;

    // Plays an effect over the chrome for a duration in seconds, or one cycle of it when it
    // repeats; none and unplayable durations are ignored, and a request made while the panel is
    // hidden plays when it is shown.
    virtual void playFeedback(TarrowFeedback effect, const QColor& tint, double duration, bool repeats) = 0;
    // The compact content changed: lifts the compact idle dimming and starts its delay again.
    virtual void noteCompactActivity() = 0;
};
