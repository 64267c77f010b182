/*
 * Turns a snapshot of the host's state into a flat list of rows in display order, leaving out the
 * settings row and the module section when the content says so.
 */
#include "TarrowApp/TarrowStatusMenu.h"

TarrowStatusMenu TarrowStatusMenu::build(const TarrowStatusMenuContent& content)
{
    using Item = TarrowStatusMenuItem;
    TarrowStatusMenu menu;
    // Fields not named here keep their defaults, so this row is an enabled command without a
    // module. Designated initializers must follow the order in which the item declares its fields.
    menu.items.push_back({.title = "Show " + content.hostName,
                          .shortcut = content.hotkey.keySequence(),
                          .action = TarrowStatusAction::showTarrow});
    if (content.showsSettings) {
        menu.items.push_back({.title = "Settings…",
                              .shortcut = QKeySequence(Qt::CTRL | Qt::Key_Comma),
                              .action = TarrowStatusAction::showSettings});
    }
    // Only flips the preference: it carries no check mark.
    menu.items.push_back({.title = "Toggle Stay Expanded",
                          .shortcut = QKeySequence(Qt::CTRL | Qt::Key_K),
                          .action = TarrowStatusAction::toggleKeepOpen});
    if (content.listsModules) {
        // Added inside the condition, so a menu without modules has just the one separator before
        // "Quit".
        menu.items.push_back(Item::separator());
        menu.items.push_back({.kind = Item::Kind::sectionTitle, .title = "Modules"});
        for (const TarrowStatusMenuContent::Module& module : content.modules) {
            // The rows share one action and are told apart by moduleID. An active ID that matches
            // no module leaves them all unchecked.
            menu.items.push_back({.title = module.displayName,
                                  .symbol = module.icon,
                                  .checkable = true,
                                  .checked = module.id == content.activeModuleID,
                                  .action = TarrowStatusAction::switchToModule,
                                  .moduleID = module.id});
        }
    }
    menu.items.push_back(Item::separator());
    menu.items.push_back(
        {.title = "Quit", .shortcut = QKeySequence(Qt::CTRL | Qt::Key_Q), .action = TarrowStatusAction::quit});
    return menu;
}
