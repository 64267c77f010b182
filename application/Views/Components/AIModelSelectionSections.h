#pragma once

#include "ChatGPTAuthKit/ChatGPTModel.h"
#include "DesignSystem/Selection/OrvaneSelectionSection.h"
#include "Domain/AIConnectionOption.h"
#include "Domain/AIProvider.h"

#include <string>
#include <vector>

// The model pickers' sections: the ChatGPT account's models in one untitled section (the
// current choice listed first when the account list lacks it), or a catalogue as "Latest" and
// "Previous". Every item carries its provider's logo and name, so typing a provider's name
// finds its models. Values are model identifiers.
namespace AIModelSelectionSections {

using Section = OrvaneSelectionSection<std::string>;

std::vector<Section> make(AIConnectionOption option, const std::string& selectedIdentifier,
                          const std::vector<ChatGPTModel>& chatGPTModels);
// The catalogue of an API-key provider.
std::vector<Section> make(AIProvider provider);

// The provider whose logo and name an OpenRouter model gets, by its identifier's vendor
// prefix ("openai/", "~google/", …), whatever its letter case.
AIProvider openRouterVendor(const std::string& identifier);

} // namespace AIModelSelectionSections
