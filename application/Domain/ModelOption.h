#pragma once

#include <functional>
#include <string>

// One entry of a built-in model catalogue. `Catalog` only keeps the catalogues' option
// types apart (OpenAIModelOption, GeminiModelOption, …); all share this shape.
template <typename Catalog>
struct ModelOption {
    // The provider's model identifier, sent in requests and kept in the preferences;
    // the entry's identity.
    std::string id;
    std::string displayName;

    bool operator==(const ModelOption&) const = default;
};

template <typename Catalog>
struct std::hash<ModelOption<Catalog>> {
    std::size_t operator()(const ModelOption<Catalog>& option) const noexcept
    {
        const std::size_t idHash = std::hash<std::string>{}(option.id);
        return idHash
               ^ (std::hash<std::string>{}(option.displayName) + 0x9e3779b97f4a7c15ull + (idHash << 6) + (idHash >> 2));
    }
};
