#pragma once

#include "Domain/AIConnectionOption.h"
#include "Domain/AIProvider.h"
#include "DesignSystem/Selection/OrvaneSelectionSection.h"

#include <string>
#include <vector>

struct ChatGPTModel;

// The models a connection offers, as sections of the searchable picker, the model identifier
// being each item's value. Every item carries its provider's logo and name, so typing a
// provider's name finds its models. The API-key connections show their catalogue as "Latest"
// and "Previous"; the ChatGPT account shows its own list in one untitled section that always
// holds the current choice.
namespace AIModelSelectionSections {

using Sections = std::vector<OrvaneSelectionSection<std::string>>;

// The selected identifier and the account's models matter only for `chatGPT`.
Sections make(AIConnectionOption option, const std::string& selectedIdentifier,
              const std::vector<ChatGPTModel>& chatGPTModels);
// The catalogue sections of an API-key provider.
Sections make(AIProvider provider);

// The provider whose logo and name an OpenRouter model gets, from its vendor prefix in any
// letter case ("google/", "~google/", …); other vendors are OpenRouter's own.
AIProvider providerOfOpenRouterModel(const std::string& identifier);

} // namespace AIModelSelectionSections
