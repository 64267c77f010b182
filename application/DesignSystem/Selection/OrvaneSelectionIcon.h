#pragma once

#include <string>
#include <variant>

// The small image beside a selectable item: a symbol drawn by name, or an image asset of the
// application drawn as a one-colour mask. Equal when the case and the name are equal.
struct OrvaneSelectionIcon {
    struct System {
        std::string name;
        bool operator==(const System&) const = default;
    };
    struct Asset {
        std::string name;
        bool operator==(const Asset&) const = default;
    };

    std::variant<System, Asset> value;

    static OrvaneSelectionIcon system(std::string name) { return {System{std::move(name)}}; }
    static OrvaneSelectionIcon asset(std::string name) { return {Asset{std::move(name)}}; }

    bool operator==(const OrvaneSelectionIcon&) const = default;
};
