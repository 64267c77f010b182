#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <variant>

// The detector's answer to one observed publication. Intervals are seconds since the
// pending first copy.
struct DoubleCopyDetectionResult {
    // The change count equals the last observed one: nothing happened.
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };
    // The change count went backwards, or the publication gave no payload; any pending
    // copy is forgotten.
    struct Ignored {
        bool operator==(const Ignored&) const = default;
    };
    // No copy-shortcut modifier was down; any pending copy is forgotten.
    struct IgnoredInput {
        bool operator==(const IgnoredInput&) const = default;
    };
    // The first copy of a possible pair is recorded.
    struct Armed {
        bool operator==(const Armed&) const = default;
    };
    // The pending copy did not pair with this one (too late, too early or different);
    // this copy replaces it.
    struct Rearmed {
        double interval = 0;
        bool operator==(const Rearmed&) const = default;
    };
    // The same text within the threshold, but the two publications differ in mutation
    // class: no trigger, nothing pending.
    struct Suppressed {
        double interval = 0;
        bool operator==(const Suppressed&) const = default;
    };
    // A double copy; nothing pending.
    struct Triggered {
        double interval = 0;
        bool operator==(const Triggered&) const = default;
    };

    std::variant<Unchanged, Ignored, IgnoredInput, Armed, Rearmed, Suppressed, Triggered> value;

    bool isTrigger() const { return std::holds_alternative<Triggered>(value); }

    std::optional<double> interval() const
    {
        if (const auto* rearmed = std::get_if<Rearmed>(&value)) {
            return rearmed->interval;
        }
        if (const auto* suppressed = std::get_if<Suppressed>(&value)) {
            return suppressed->interval;
        }
        if (const auto* triggered = std::get_if<Triggered>(&value)) {
            return triggered->interval;
        }
        return std::nullopt;
    }

    // One key, the case name ("unchanged", "ignored", "ignoredInput", "armed",
    // "rearmed", "suppressed", "triggered"), holding an object: empty, or
    // {"interval": seconds} for the three cases with an interval. fromJson throws
    // JsonDecodingError.
    nlohmann::json toJson() const;
    static DoubleCopyDetectionResult fromJson(const nlohmann::json& object);

    bool operator==(const DoubleCopyDetectionResult&) const = default;
};
