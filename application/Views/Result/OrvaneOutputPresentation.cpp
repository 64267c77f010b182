#include "Views/Result/OrvaneOutputPresentation.h"

#include "Support/UnicodeText.h"

namespace {

bool isBlank(const std::string& text)
{
    return trimmingWhitespaceAndNewlines(text).empty();
}

} // namespace

std::optional<OrvaneOutputPresentation> OrvaneOutputPresentation::of(const OrvaneOutputPhase& phase)
{
    if (const auto* result = std::get_if<OrvaneOutputPhase::Result>(&phase.value)) {
        return OrvaneOutputPresentation{result->output.text, result->output, false};
    }
    if (const auto* processing = std::get_if<OrvaneOutputPhase::Processing>(&phase.value)) {
        if (!isBlank(processing->partialText)) {
            return OrvaneOutputPresentation{processing->partialText, std::nullopt, true};
        }
    }
    return std::nullopt;
}

bool OrvaneOutputPresentation::isWaitingForFirstToken(const OrvaneOutputPhase& phase)
{
    if (const auto* processing = std::get_if<OrvaneOutputPhase::Processing>(&phase.value)) {
        return isBlank(processing->partialText);
    }
    return std::holds_alternative<OrvaneOutputPhase::Idle>(phase.value);
}
