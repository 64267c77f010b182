#pragma once

#include <functional>
#include <string>

// The one button a status may carry, shown under its message: a click runs `perform`. Two
// actions with one title count as the same; the function is not compared.
struct TarrowStatusButton {
    std::string title;
    std::function<void()> perform;

    bool operator==(const TarrowStatusButton& other) const { return title == other.title; }
};
