#pragma once

#include "Domain/OrvaneRoute.h"
#include "Domain/OrvaneTriggerPhase.h"
#include "OrvaneCore/OrvaneAction.h"
#include "OrvaneCore/OrvaneHistoryItem.h"
#include "Support/Uuid.h"
#include "TarrowAnimation/TarrowAnimation.h"

#include <optional>
#include <string>

// What the panel's home content decides, apart from drawing: which page shows, the breadcrumb
// it writes, whether a cleared breadcrumb sends the panel back to the list, and which of the
// watched values changed since the last render. The root view reads the result model and the
// shell state once per event-loop turn, so several assignments in one turn count as one change
// and the values compared are the ones in effect.
class OrvaneRootViewModel {
public:
    enum class Page { history, preparing, detail, empty };

    // The values whose changes the root view reacts to.
    struct Watched {
        OrvaneRoute route = OrvaneRoute::history;
        std::optional<Uuid> selectedItemID;
        std::optional<std::string> breadcrumb;

        bool operator==(const Watched&) const = default;
    };
    struct Changes {
        bool route = false;
        bool selectedItemID = false;
        bool breadcrumb = false;
    };

    static Page page(OrvaneRoute route, const OrvaneTriggerPhase& triggerPhase, bool hasSelectedItem);
    // The action being prepared, when the trigger phase is preparing.
    static std::optional<OrvaneAction> preparingAction(const OrvaneTriggerPhase& triggerPhase);
    // None on the list; on the detail the source application's name, or "Result".
    static std::optional<std::string> breadcrumb(OrvaneRoute route,
                                                 const std::optional<OrvaneHistoryItem>& selectedItem);
    // A breadcrumb cleared elsewhere closes the open result, but only on the shell's home view.
    static bool returnsToHistory(const std::optional<std::string>& breadcrumb, OrvaneRoute route, bool isHomeView);

    // Opening a result and coming back to the list.
    static TarrowAnimation pageAnimation() { return TarrowAnimation::spring(0.32, 0.77, 0); }
    // Deleting a history item.
    static TarrowAnimation deleteAnimation()
    {
        return TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.18);
    }

    // Compares with the values of the last call (the first call reports nothing: the
    // appearance covers the first sync) and remembers `now`.
    Changes update(const Watched& now);
    // The view wrote the breadcrumb itself: that write is not a change made elsewhere.
    void noteBreadcrumbWritten(std::optional<std::string> breadcrumb);

private:
    std::optional<Watched> last_;
};
