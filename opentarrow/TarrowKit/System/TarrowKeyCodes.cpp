#include "TarrowKit/System/TarrowKeyCodes.h"

#include <utility>

namespace {

// X keysym values (X11/keysymdef.h), by the key they stand for.
constexpr std::pair<std::uint32_t, std::uint16_t> keys[]{
    // Letters: lower-case keysyms; upper case is folded below.
    {'a', 0},
    {'s', 1},
    {'d', 2},
    {'f', 3},
    {'h', 4},
    {'g', 5},
    {'z', 6},
    {'x', 7},
    {'c', 8},
    {'v', 9},
    {'b', 11},
    {'q', 12},
    {'w', 13},
    {'e', 14},
    {'r', 15},
    {'y', 16},
    {'t', 17},
    {'o', 31},
    {'u', 32},
    {'i', 34},
    {'p', 35},
    {'l', 37},
    {'j', 38},
    {'k', 40},
    {'n', 45},
    {'m', 46},
    // Digits.
    {'1', 18},
    {'2', 19},
    {'3', 20},
    {'4', 21},
    {'6', 22},
    {'5', 23},
    {'9', 25},
    {'7', 26},
    {'8', 28},
    {'0', 29},
    // The eleven punctuation keys.
    {'=', 24},
    {'-', 27},
    {']', 30},
    {'[', 33},
    {'\'', 39},
    {';', 41},
    {'\\', 42},
    {',', 43},
    {'/', 44},
    {'.', 47},
    {'`', 50},
    // Named keys and Escape.
    {' ', 49},
    {0xff0d, 36},
    {0xff09, 48},
    {0xff08, 51},
    {0xffff, 117},
    {0xff51, 123},
    {0xff53, 124},
    {0xff54, 125},
    {0xff52, 126},
    {0xffbe, 122},
    {0xffbf, 120},
    {0xffc0, 99},
    {0xffc1, 118},
    {0xffc2, 96},
    {0xffc3, 97},
    {0xffc4, 98},
    {0xffc5, 100},
    {0xffc6, 101},
    {0xffc7, 109},
    {0xffc8, 103},
    {0xffc9, 111},
    {0xff1b, 53},
    // Keypad.
    {0xffae, 65},
    {0xffaa, 67},
    {0xffab, 69},
    {0xff0b, 71},
    {0xffaf, 75},
    {0xff8d, 76},
    {0xffad, 78},
    {0xffbd, 81},
    {0xffb0, 82},
    {0xffb1, 83},
    {0xffb2, 84},
    {0xffb3, 85},
    {0xffb4, 86},
    {0xffb5, 87},
    {0xffb6, 88},
    {0xffb7, 89},
    {0xffb8, 91},
    {0xffb9, 92},
};

// The keypad's keysyms without Num Lock, the first level of its keys in the usual keymaps.
constexpr std::pair<std::uint32_t, std::uint16_t> keypadNavigation[]{
    {0xff9f, 65}, {0xff9e, 82}, {0xff9c, 83}, {0xff99, 84}, {0xff9b, 85}, {0xff96, 86},
    {0xff9d, 87}, {0xff98, 88}, {0xff95, 89}, {0xff97, 91}, {0xff9a, 92},
};

constexpr std::uint32_t isoLeftTab = 0xfe20;
constexpr std::uint32_t tab = 0xff09;

} // namespace

namespace TarrowKeyCodes {

std::optional<std::uint16_t> fromKeysym(std::uint32_t keysym)
{
    if (keysym >= 'A' && keysym <= 'Z') {
        keysym += 'a' - 'A';
    } else if (keysym == isoLeftTab) {
        keysym = tab;
    }
    for (const auto& [knownKeysym, keyCode] : keys) {
        if (knownKeysym == keysym) {
            return keyCode;
        }
    }
    for (const auto& [knownKeysym, keyCode] : keypadNavigation) {
        if (knownKeysym == keysym) {
            return keyCode;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> toKeysym(std::uint16_t keyCode)
{
    for (const auto& [keysym, knownCode] : keys) {
        if (knownCode == keyCode) {
            return keysym;
        }
    }
    return std::nullopt;
}

} // namespace TarrowKeyCodes
