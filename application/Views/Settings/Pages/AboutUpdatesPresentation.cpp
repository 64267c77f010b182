#include "Views/Settings/Pages/AboutUpdatesPresentation.h"

AboutUpdatesPresentation AboutUpdatesPresentation::make(bool hasFeed, bool isChecking,
                                                        const std::optional<std::string>& lastManualCheckMessage,
                                                        const std::optional<std::string>& lastCheckError)
{
    AboutUpdatesPresentation shown{.detail = hasFeed ? checkingDetail : packagedDetail,
                                   .buttonTitle = isChecking ? "Checking…" : "Check Now",
                                   .buttonEnabled = hasFeed && !isChecking};
    if (lastManualCheckMessage) {
        shown.status = Status{"checkmark.circle.fill", *lastManualCheckMessage, false};
    } else if (lastCheckError) {
        shown.status = Status{"exclamationmark.triangle.fill", *lastCheckError, true};
    }
    return shown;
}
