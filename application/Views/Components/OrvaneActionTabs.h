#pragma once

#include "Domain/OrvaneOutputPhase.h"
#include "OrvaneCore/OrvaneAction.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneViewContext.h"

#include <array>
#include <functional>
#include <map>
#include <optional>

class OrvaneActionTab;

// The two-tab strip over a result, "Summary" then "Translation", each with a small status glyph
// at its trailing end: a spinner while the action's content is prepared or its result generated,
// a warning mark when it failed, nothing otherwise. Pressing an enabled tab reports its action
// (also the selected one); the strip never changes its own selection.
class OrvaneActionTabs final : public TarrowEnvironmentView {
public:
    struct Inputs {
        OrvaneAction selection = OrvaneAction::summarize;
        std::map<OrvaneAction, OrvaneOutputPhase> phases; // a missing action is idle
        std::optional<OrvaneAction> preparingAction;
        bool allowsSelection = true;
        bool operator==(const Inputs&) const = default;
    };

    OrvaneActionTabs(const OrvaneViewContext& context, Inputs inputs, std::function<void(OrvaneAction)> onSelect,
                     QWidget* parent = nullptr);
    ~OrvaneActionTabs() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    // The tab of `action`, for tests and screen readers.
    QWidget* tab(OrvaneAction action) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    Inputs inputs_;
    std::function<void(OrvaneAction)> onSelect_;
    std::array<OrvaneActionTab*, 2> tabs_{};
    RenderOncePerTurn renders_;
};
