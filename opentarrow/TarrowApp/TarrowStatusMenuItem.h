#pragma once

#include "TarrowApp/TarrowStatusAction.h"

#include <QKeySequence>

#include <optional>
#include <string>

// One row of the status menu: a command, a separator, or a section title shown as a disabled
// item (menus exported over D-Bus show no section headers).
struct TarrowStatusMenuItem {
    enum class Kind { command, separator, sectionTitle };

    Kind kind = Kind::command;
    std::string title;
    QKeySequence shortcut;
    // A symbol name drawn by TarrowSymbolImage; empty for none.
    std::string symbol;
    // Module items show a check mark on the active module.
    bool checkable = false;
    bool checked = false;
    std::optional<TarrowStatusAction> action;
    // The module a switch item names.
    std::optional<std::string> moduleID;

    bool enabled() const { return kind == Kind::command; }

    static TarrowStatusMenuItem separator() { return {.kind = Kind::separator}; }

    bool operator==(const TarrowStatusMenuItem&) const = default;
};
