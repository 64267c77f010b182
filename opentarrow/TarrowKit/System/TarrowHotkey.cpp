#include "TarrowKit/System/TarrowHotkey.h"

#include "Support/JsonDecodingError.h"
#include "Support/JsonFields.h"

#include <QChar>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <limits>
#include <string_view>

namespace {

std::optional<char32_t> firstCodePoint(const std::string& text)
{
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QList<uint> codePoints = decoded.toUcs4();
    if (codePoints.isEmpty()) {
        return std::nullopt;
    }
    return static_cast<char32_t>(codePoints.front());
}

std::uint32_t requiredUnsigned32(const nlohmann::json& object, std::string_view key)
{
    const std::int64_t value = requiredJsonInteger(object, key);
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) {
        throw JsonDecodingError("The value of \"" + std::string(key) + "\" does not fit 32 unsigned bits.");
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

const TarrowHotkey& TarrowHotkey::default_()
{
    static const TarrowHotkey value{.keyCode = 49, .carbonModifiers = commandMask | optionMask, .keySymbol = "Space"};
    return value;
}

const std::map<std::uint16_t, std::string>& TarrowHotkey::namedKeys()
{
    static const std::map<std::uint16_t, std::string> keys{
        {49, "Space"}, {36, "↩"},  {48, "⇥"},   {51, "⌫"},   {117, "⌦"},   {123, "←"},   {124, "→"},
        {125, "↓"},    {126, "↑"}, {122, "F1"}, {120, "F2"}, {99, "F3"},   {118, "F4"},  {96, "F5"},
        {97, "F6"},    {98, "F7"}, {100, "F8"}, {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
    };
    return keys;
}

std::string TarrowHotkey::keySymbolFor(std::uint16_t keyCode, const std::string& characters)
{
    if (const auto named = namedKeys().find(keyCode); named != namedKeys().end()) {
        return named->second;
    }
    const std::optional<char32_t> first = firstCodePoint(characters);
    if (!first) {
        return {};
    }
    constexpr std::u32string_view punctuation = U"`-=[]\\;',./";
    if (!QChar::isLetterOrNumber(*first) && punctuation.find(*first) == std::u32string_view::npos) {
        return {};
    }
    const char32_t codePoint = *first;
    return QString::fromUcs4(&codePoint, 1).toUpper().toStdString();
}

std::optional<TarrowHotkey> TarrowHotkey::fromKeyDown(const TarrowKeyDown& keyDown)
{
    std::uint32_t mask = 0;
    if (keyDown.command) {
        mask |= commandMask;
    }
    if (keyDown.option) {
        mask |= optionMask;
    }
    if (keyDown.control) {
        mask |= controlMask;
    }
    if ((mask & (commandMask | optionMask | controlMask)) == 0) {
        return std::nullopt;
    }
    if (keyDown.shift) {
        mask |= shiftMask;
    }
    std::string symbol = keySymbolFor(keyDown.keyCode, keyDown.characters);
    if (symbol.empty()) {
        return std::nullopt;
    }
    return TarrowHotkey{.keyCode = keyDown.keyCode, .carbonModifiers = mask, .keySymbol = std::move(symbol)};
}

std::vector<std::string> TarrowHotkey::modifierSymbols() const
{
    std::vector<std::string> symbols;
    if (carbonModifiers & commandMask) {
        symbols.emplace_back("Ctrl");
    }
    if (carbonModifiers & optionMask) {
        symbols.emplace_back("Alt");
    }
    if (carbonModifiers & shiftMask) {
        symbols.emplace_back("Shift");
    }
    if (carbonModifiers & controlMask) {
        symbols.emplace_back("Super");
    }
    return symbols;
}

std::vector<std::string> TarrowHotkey::displaySymbols() const
{
    std::vector<std::string> symbols = modifierSymbols();
    symbols.push_back(keySymbol);
    return symbols;
}

std::string TarrowHotkey::display() const
{
    std::string joined;
    for (const std::string& symbol : displaySymbols()) {
        if (!joined.empty()) {
            joined += '+';
        }
        joined += symbol;
    }
    return joined;
}

QKeySequence TarrowHotkey::keySequence() const
{
    static const std::map<std::string, Qt::Key> keysByName{
        {"Space", Qt::Key_Space}, {"↩", Qt::Key_Return}, {"⇥", Qt::Key_Tab},   {"⌫", Qt::Key_Backspace},
        {"⌦", Qt::Key_Delete},    {"↑", Qt::Key_Up},     {"↓", Qt::Key_Down},  {"←", Qt::Key_Left},
        {"→", Qt::Key_Right},     {"F1", Qt::Key_F1},    {"F2", Qt::Key_F2},   {"F3", Qt::Key_F3},
        {"F4", Qt::Key_F4},       {"F5", Qt::Key_F5},    {"F6", Qt::Key_F6},   {"F7", Qt::Key_F7},
        {"F8", Qt::Key_F8},       {"F9", Qt::Key_F9},    {"F10", Qt::Key_F10}, {"F11", Qt::Key_F11},
        {"F12", Qt::Key_F12},
    };
    Qt::Key key;
    if (const auto named = keysByName.find(keySymbol); named != keysByName.end()) {
        key = named->second;
    } else {
        const QList<uint> codePoints = QString::fromStdString(keySymbol).toUpper().toUcs4();
        if (codePoints.size() != 1) {
            return {};
        }
        // Qt's keys of printable characters are their upper-case code points.
        key = static_cast<Qt::Key>(codePoints.front());
    }
    Qt::KeyboardModifiers modifiers;
    if (carbonModifiers & commandMask) {
        modifiers |= Qt::ControlModifier;
    }
    if (carbonModifiers & optionMask) {
        modifiers |= Qt::AltModifier;
    }
    if (carbonModifiers & shiftMask) {
        modifiers |= Qt::ShiftModifier;
    }
    if (carbonModifiers & controlMask) {
        modifiers |= Qt::MetaModifier;
    }
    return QKeySequence(QKeyCombination(modifiers, key));
}

nlohmann::json TarrowHotkey::toJson() const
{
    return {{"keyCode", keyCode}, {"carbonModifiers", carbonModifiers}, {"keySymbol", keySymbol}};
}

TarrowHotkey TarrowHotkey::fromJson(const nlohmann::json& json)
{
    requireJsonObject(json, "shortcut");
    return TarrowHotkey{
        .keyCode = requiredUnsigned32(json, "keyCode"),
        .carbonModifiers = requiredUnsigned32(json, "carbonModifiers"),
        .keySymbol = requiredJsonString(json, "keySymbol"),
    };
}
