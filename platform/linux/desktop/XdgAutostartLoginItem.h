#pragma once

#include "Ports/LoginItemService.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The login item as an XDG autostart entry, "org.orvane.Orvane.desktop" in the
// autostart folder. It counts as enabled when the entry is an application that is
// neither hidden nor switched off for GNOME and whose Exec line names this program;
// any other entry counts as not registered. Registering writes the entry atomically
// (mode 0644), with the program's path as its TryExec so that a desktop skips the entry once
// the program is gone; unregistering deletes it. The desktop asks for no approval, so the item
// never waits for one. When no Exec line can name the program (a path that is not
// absolute, holds a control character or is not UTF-8) the item is not found.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    static constexpr std::string_view entryName = "org.orvane.Orvane.desktop";

    // `executable`: this program's path, as bytes.
    XdgAutostartLoginItem(std::filesystem::path autostartFolder, std::string executable);

    // $XDG_CONFIG_HOME/autostart (~/.config/autostart) and the running program.
    static XdgAutostartLoginItem forThisProgram();

    // The Exec value that starts `executable` without arguments: the path double-quoted,
    // with the quoting's and then the key file's escapes, "%" doubled.
    static std::optional<std::string> execValue(std::string_view executable);

    std::filesystem::path entryFile() const { return folder_ / entryName; }

    LoginItemStatus status() const override;
    void registerLoginItem() override;
    void unregisterLoginItem() override;
    void openLoginItemsSettings() override;

    // Adds the TryExec line to an enabled entry that has none (an earlier version wrote it),
    // keeping every other line, the person's own too; an entry switched off in the desktop's
    // settings stays as it is. Called at start; a failure leaves the entry as it was.
    void rewriteEarlierEntry();

private:
    std::string entryText() const;
    std::string tryExecValue() const;
    bool namesThisProgram(const std::string& program) const;

    std::filesystem::path folder_;
    std::string executable_;
    std::optional<std::string> exec_;
};
