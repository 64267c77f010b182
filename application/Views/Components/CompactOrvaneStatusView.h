#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"
#include "Views/Components/CompactOrvaneStatusModel.h"
#include "Views/Components/RenderOncePerTurn.h"
#include "Views/OrvaneViewContext.h"

#include <cstdint>
#include <optional>
#include <vector>

class OrvaneAppModel;
class OrvaneRollingDigits;
class ThinkingIndicator;

// The trailing view of the compact panel, always 20 × 20: the thinking indicator while work
// runs, else the history count (rolling its digits upward when it changes inside an
// animation), else a 5 × 5 ready dot. Each render that finds the model's activity revision
// changed since the last render tells the hosting surface once, so it lifts its idle dimming;
// the first render tells it nothing.
class CompactOrvaneStatusView final : public TarrowEnvironmentView {
public:
    CompactOrvaneStatusView(OrvaneAppModel& model, const OrvaneViewContext& context, QWidget* parent = nullptr);
    ~CompactOrvaneStatusView() override;

    // The slot host measures its content by its size hint.
    QSize sizeHint() const override { return {20, 20}; }

    const CompactOrvaneStatusModel& status() const { return status_; }
    ThinkingIndicator* indicator() const { return indicator_; }
    OrvaneRollingDigits* count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void showStatus(const CompactOrvaneStatusModel& status);
    void applyTheme();

    OrvaneAppModel& model_;
    OrvaneViewContext context_;
    CompactOrvaneStatusModel status_;
    std::optional<std::uint64_t> lastActivityRevision_;
    ThinkingIndicator* indicator_;
    OrvaneRollingDigits* count_;
    std::vector<Subscription> subscriptions_;
    RenderOncePerTurn renders_;
};
