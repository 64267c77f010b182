#pragma once

#include "OrvaneCore/OrvaneAction.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <set>
#include <string>
#include <string_view>

// The small badge at the leading end of a history row that tells which results an item has:
// the summary symbol, the translation symbol, both overlapped, or a dot when there is none.
// Always 22 × 20; screen readers hear `accessibilityLabel()`.
class OrvaneActionGlyphs final : public TarrowEnvironmentView {
public:
    explicit OrvaneActionGlyphs(std::set<OrvaneAction> actions, QWidget* parent = nullptr);

    void setActions(std::set<OrvaneAction> actions);
    const std::set<OrvaneAction>& actions() const { return actions_; }

    static std::string_view symbolName(OrvaneAction action);
    // The actions in case order, "Summary" and "Translation" joined with " and ";
    // "No generated result" for none.
    static std::string accessibilityLabel(const std::set<OrvaneAction>& actions);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::set<OrvaneAction> actions_;
};
