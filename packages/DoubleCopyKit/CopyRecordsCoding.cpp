#include "DoubleCopyKit/CopyMetadata.h"
#include "DoubleCopyKit/CopySourceApplication.h"

#include "Support/JsonFields.h"

#include <nlohmann/json.hpp>

std::string CopySourceApplication::displayName() const
{
    if (localizedName) {
        return *localizedName;
    }
    if (bundleIdentifier) {
        return *bundleIdentifier;
    }
    return "Unknown application";
}

nlohmann::json CopySourceApplication::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    if (bundleIdentifier) {
        object["bundleIdentifier"] = *bundleIdentifier;
    }
    if (localizedName) {
        object["localizedName"] = *localizedName;
    }
    object["resolution"] = rawValue(resolution);
    return object;
}

CopySourceApplication CopySourceApplication::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "a source application");
    return CopySourceApplication{
        .bundleIdentifier = optionalJsonString(object, "bundleIdentifier"),
        .localizedName = optionalJsonString(object, "localizedName"),
        .resolution = requiredJsonRawValue<Resolution>(object, "resolution"),
    };
}

nlohmann::json CopyMetadata::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    object["contentType"] = rawValue(contentType);
    if (sourceApplication) {
        object["sourceApplication"] = sourceApplication->toJson();
    }
    return object;
}

CopyMetadata CopyMetadata::fromJson(const nlohmann::json& object)
{
    requireJsonObject(object, "copy metadata");
    std::optional<CopySourceApplication> source;
    if (auto found = object.find("sourceApplication"); found != object.end() && !found->is_null()) {
        source = CopySourceApplication::fromJson(*found);
    }
    return CopyMetadata{.sourceApplication = std::move(source),
                        .contentType = requiredJsonRawValue<CopiedContentType>(object, "contentType")};
}
