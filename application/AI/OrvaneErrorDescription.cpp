#include "AI/OrvaneErrorDescription.h"

#include "AIRuntimeKit/AIProviderError.h"
#include "Support/DescribedError.h"

std::string orvaneErrorDescription(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AIProviderError& providerError) {
        if (const auto* missing = std::get_if<AIProviderError::AuthenticationRequired>(&providerError.reason())) {
            return "Connect " + missing->provider + " in AI Settings before generating a result.";
        }
        return providerError.description();
    } catch (const DescribedError& described) {
        return described.description();
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "The operation could not be completed.";
    }
}
