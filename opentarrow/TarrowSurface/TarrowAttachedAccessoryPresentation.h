#pragma once

#include "Support/CancellationToken.h"
#include "Support/Clock.h"
#include "Support/LifetimeGuard.h"
#include "Support/Published.h"
#include "TarrowAnimation/TarrowAnimation.h"
#include "TarrowKit/TarrowPublisher.h"
#include "TarrowSurface/TarrowAttachedAccessoryStyle.h"

#include <QSizeF>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// When the attached accessory card takes its space and when it shows. The card is absent
// (takes no space), reserved (takes its space, invisible) or shown. Whenever whether the card
// is wanted changes, the running reveal or dismissal is cancelled and a new one starts on the
// next event-loop turn: a reveal reserves the space at once and fades the card in after the
// reveal delay; a dismissal fades it out and gives the space back after a wait. State changes
// are made inside TarrowTransaction::with, so views that observe them move with the animation
// each change carries. Main thread only.
class TarrowAttachedAccessoryPresentation {
public:
    // What the surface tells the card on every update.
    struct Inputs {
        TarrowAttachedAccessoryStyle style = TarrowAttachedAccessoryStyle::standard();
        bool isChromeExpanded = false;
        // The chrome's minimum width in its current state; the collapsed card is never wider.
        double collapsedChromeWidth = 0;
        // Seconds the card keeps its space after the chrome collapsed under it.
        double chromeDismissalRetention = 0;
        bool reduceMotion = false;

        bool operator==(const Inputs&) const = default;
    };

    // The short fade that replaces springs and geometry motion when motion is reduced.
    static constexpr double reducedMotionDuration = 0.09;

    TarrowAttachedAccessoryPresentation(Clock& clock, Inputs inputs);
    ~TarrowAttachedAccessoryPresentation();
    TarrowAttachedAccessoryPresentation(const TarrowAttachedAccessoryPresentation&) = delete;
    TarrowAttachedAccessoryPresentation& operator=(const TarrowAttachedAccessoryPresentation&) = delete;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }
    // The measured size of the content.
    void setContentSize(QSizeF size);
    QSizeF contentSize() const { return contentSize_; }
    // What the content asks for; absent counts as wanting to be shown.
    void setRequestedPresentation(std::optional<bool> requested);
    std::optional<bool> requestedPresentation() const { return requestedPresentation_; }

    bool occupiesLayout() const { return occupiesLayout_(); }
    bool surfaceVisible() const { return surfaceVisible_(); }
    // Runs after every assignment of occupiesLayout or surfaceVisible, once the new value is
    // held, inside the change's animation (TarrowTransaction::current()).
    void setOnStateChange(std::function<void()> onStateChange) { onStateChange_ = std::move(onStateChange); }

    bool hasContentSize() const;
    bool presentationRequested() const;
    // The content with its insets; zero without content size.
    QSizeF cardSize() const;
    // The width of the card's frame: the card's own while the chrome is expanded, at most the
    // collapsed chrome's after it collapsed, 0 while the card takes no space.
    double retainedWidth() const;
    double frameHeight() const;
    QSizeF frameSize() const { return QSizeF(retainedWidth(), frameHeight()); }
    // Where the card starts within the frame, from its top.
    double gap() const;
    // The blur of the card as it stands: none while shown or with reduced motion.
    double blurRadius() const;
    // How the frame moves when the chrome expands or collapses: the chrome's own animation, or
    // the short ease-out with reduced motion.
    std::optional<TarrowAnimation> chromeGeometryAnimation(std::optional<TarrowAnimation> chromeAnimation) const;

private:
    void restartPresentationIfNeeded();
    void restartPresentation();
    void assign(Published<bool>& property, bool value, std::optional<TarrowAnimation> animation);

    static QCoro::Task<> updatePresentation(TarrowAttachedAccessoryPresentation* self, LifetimeGuard::Watcher watcher,
                                            Clock& clock, CancellationToken token, bool requested);
    static QCoro::Task<> reveal(TarrowAttachedAccessoryPresentation* self, LifetimeGuard::Watcher watcher, Clock& clock,
                                CancellationToken token, Inputs inputs);
    static QCoro::Task<> dismiss(TarrowAttachedAccessoryPresentation* self, LifetimeGuard::Watcher watcher,
                                 Clock& clock, CancellationToken token, Inputs inputs);

    Clock& clock_;
    Inputs inputs_;
    QSizeF contentSize_{0, 0};
    std::optional<bool> requestedPresentation_;
    Published<bool> occupiesLayout_{false};
    Published<bool> surfaceVisible_{false};
    std::function<void()> onStateChange_;
    // The value the running presentation was started for.
    bool presentationKey_ = false;
    std::optional<CancellationToken> presentationTask_;
    LifetimeGuard lifetime_;
};
