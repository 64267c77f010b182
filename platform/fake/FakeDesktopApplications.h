/*
 * Answers application queries from two public members that a test fills in: `active` is returned
 * as the frontmost application, and `names` maps identifiers to names, an unlisted one giving
 * nullopt.
 */
#pragma once

#include "DoubleCopyKit/DesktopApplications.h"

#include <map>
#include <string>

// The desktop's applications as a test sets them.
class FakeDesktopApplications final : public DesktopApplications {
public:
    std::optional<Application> frontmost() override { return active; }
    std::optional<std::string> name(const std::string& identifier) override
    {
        const auto found = names.find(identifier);
        return found == names.end() ? std::nullopt : std::optional<std::string>(found->second);
    }

    std::optional<Application> active;
    std::map<std::string, std::string> names;
};
