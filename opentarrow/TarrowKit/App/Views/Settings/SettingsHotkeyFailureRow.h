#pragma once

#include "Support/Subscription.h"
#include "TarrowKit/App/HotkeyRegistrationFailure.h"
#include "TarrowKit/App/Views/TarrowEnvironmentView.h"

#include <vector>

class AppState;

// Lists the shortcuts other than the global one that could not be registered, by name, each
// with a warning glyph and the sentence naming its combination in orange. Takes no space while
// there are none. Main thread only; the state outlives the row.
class SettingsHotkeyFailureRow final : public TarrowEnvironmentView {
public:
    explicit SettingsHotkeyFailureRow(AppState& appState, QWidget* parent = nullptr);

    const std::vector<HotkeyRegistrationFailure>& failures() const { return failures_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        double top = 0;
        double nameHeight = 0;
        double messageHeight = 0;
    };
    std::vector<Entry> entries(double width) const;
    void refresh(const std::vector<HotkeyRegistrationFailure>& failures);

    AppState& appState_;
    std::vector<HotkeyRegistrationFailure> failures_;
    Subscription subscription_;
};
