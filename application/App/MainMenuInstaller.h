#pragma once

// The application's main menu. On Linux every window's text fields already answer the editing
// shortcuts (undo, redo, cut, copy, paste, select all) themselves, and an application without
// windows of its own has no menu bar to fill: there is nothing to install.
namespace MainMenuInstaller {

void installIfNeeded();

} // namespace MainMenuInstaller
