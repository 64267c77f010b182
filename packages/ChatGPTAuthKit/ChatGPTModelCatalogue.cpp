/*
 * Turns the server's JSON catalogue into a clean, sorted model list in two stages. decodedPayload
 * checks the outer shape of the document and copies each entry into a WireModel whose fields may
 * be absent; a document of the wrong shape is rejected here. decode then sends each entry through
 * normalised, which trims it, fills in defaults or drops it, and merges duplicates by slug before
 * sorting. A bad entry therefore costs only itself, while a bad document fails the whole call.
 */
#include "ChatGPTAuthKit/ChatGPTModelCatalogue.h"

#include "ChatGPTAuthKit/ChatGPTModelsClientError.h"
#include "Support/UnicodeText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// One entry as the server sent it; a member that is missing, null or of another JSON
// type is absent.
struct WireModel {
    std::optional<std::string> slug;
    std::optional<std::string> displayName;
    std::optional<std::string> visibility;
    std::optional<double> priority;
};

// An entry of "models": absent when it is not a JSON object.
struct LossyDecodable {
    std::optional<WireModel> value;
};

struct ModelsPayload {
    std::vector<LossyDecodable> models;
};

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || !member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

std::optional<double> numberMember(const nlohmann::json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || !member->is_number()) {
        return std::nullopt;
    }
    return member->get<double>();
}

ModelsPayload decodedPayload(std::string_view document)
{
    // Broken JSON gives a discarded value instead of an exception, and the object check below
    // turns it into invalidPayload.
    const auto json = nlohmann::json::parse(document, nullptr, false);
    if (!json.is_object()) {
        throw ChatGPTModelsClientError::invalidPayload();
    }
    const auto models = json.find("models");
    if (models == json.end() || !models->is_array()) {
        throw ChatGPTModelsClientError::invalidPayload();
    }
    ModelsPayload payload;
    payload.models.reserve(models->size());
    for (const auto& entry : *models) {
        if (!entry.is_object()) {
            payload.models.push_back({});
            continue;
        }
        payload.models.push_back({WireModel{
            .slug = stringMember(entry, "slug"),
            .displayName = stringMember(entry, "display_name"),
            .visibility = stringMember(entry, "visibility"),
            .priority = numberMember(entry, "priority"),
        }});
    }
    return payload;
}

bool isHidden(const std::string& visibility)
{
    // Works on a copy, so the model keeps the server's capitals. Only A to Z are folded,
    // independent of the locale: "Hidden" and "HIDE" both match.
    std::string lowered = visibility;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered == "hide" || lowered == "hidden";
}

std::int64_t normalisedPriority(std::optional<double> priority)
{
    // Doubles in [-2^63, 2^63) truncate to a 64-bit integer; 2^63 itself does not.
    constexpr double bound = 9'223'372'036'854'775'808.0;
    // The range must be checked before the cast, because converting a double that does not fit is
    // undefined behaviour. For example 2.9 becomes 2 and -2.9 becomes -2, while 1e300 gets the
    // default of 10000.
    if (!priority || !std::isfinite(*priority) || *priority < -bound || *priority >= bound) {
        return ChatGPTModelCatalogue::defaultPriority;
    }
    return static_cast<std::int64_t>(std::trunc(*priority));
}

std::optional<ChatGPTModel> normalised(const WireModel& wire)
{
    if (!wire.slug) {
        return std::nullopt;
    }
    // Trimmed before decode compares slugs, so " a " and "a" count as the same model.
    std::string slug = trimmingWhitespaceAndNewlines(*wire.slug);
    if (slug.empty()) {
        return std::nullopt;
    }
    // A missing visibility becomes the empty string, which is not a hidden value, so the model
    // stays.
    std::string visibility = wire.visibility ? trimmingWhitespaceAndNewlines(*wire.visibility) : std::string();
    if (isHidden(visibility)) {
        return std::nullopt;
    }
    std::string displayName = wire.displayName ? trimmingWhitespaceAndNewlines(*wire.displayName) : std::string();
    if (displayName.empty()) {
        // Copied here, before the slug is moved into the result below.
        displayName = slug;
    }
    return ChatGPTModel{
        .slug = std::move(slug),
        .displayName = std::move(displayName),
        .visibility = std::move(visibility),
        .priority = normalisedPriority(wire.priority),
    };
}

} // namespace

std::vector<ChatGPTModel> ChatGPTModelCatalogue::decode(std::string_view document)
{
    const ModelsPayload payload = decodedPayload(document);

    std::vector<ChatGPTModel> models;
    std::unordered_map<std::string, std::size_t> indexBySlug;
    for (const LossyDecodable& entry : payload.models) {
        if (!entry.value) {
            continue;
        }
        auto model = normalised(*entry.value);
        if (!model) {
            continue;
        }
        // The index stored is the size before the push, which is where the new model will land.
        // Indices stay right because nothing is removed or reordered until the loop has ended.
        const auto [held, inserted] = indexBySlug.try_emplace(model->slug, models.size());
        if (inserted) {
            models.push_back(std::move(*model));
        } else if (model->priority < models[held->second].priority) {
            // The whole entry is replaced, so name and visibility come from the same entry as the
            // priority. The comparison is strict: of priorities 5, 3 and 3 for one slug, the
            // second entry is kept.
            models[held->second] = std::move(*model);
        }
    }
    // Slugs are unique by now, so no two models compare equal and the order is fully determined
    // although std::sort is not stable.
    std::sort(models.begin(), models.end(), [](const ChatGPTModel& a, const ChatGPTModel& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.slug < b.slug;
    });
    return models;
}
