#include "Views/Settings/Pages/AboutUpdatesPresentation.h"

AboutUpdatesPresentation AboutUpdatesPresentation::make(bool isChecking,
                                                        const std::optional<std::string>& lastManualCheckMessage,
                                                        const std::optional<std::string>& lastCheckError)
{
    AboutUpdatesPresentation shown{.buttonTitle = isChecking ? "Checking…" : "Check Now", .buttonEnabled = !isChecking};
    if (lastManualCheckMessage) {
        shown.status = Status{"checkmark.circle.fill", *lastManualCheckMessage, false};
    } else if (lastCheckError) {
        shown.status = Status{"exclamationmark.triangle.fill", *lastCheckError, true};
    }
    return shown;
}
