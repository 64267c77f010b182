// The status item as a StatusNotifierItem: with a watcher on the session bus that reports a
// host, Qt exports the item and its menu over D-Bus; the watcher reads the menu back.
#include "linux/qt/QtSystemTrayStatusItem.h"

#include "TarrowApp/TarrowStatusMenu.h"
#include "TarrowApp/TarrowTrayIcon.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(StatusNotifierMenu, ExportsTheItemsInOrderWithTheirShortcuts)
{
    QProcess watcher;
    watcher.start(STATUS_NOTIFIER_WATCHER_PROGRAM);
    QByteArray output;
    // Wait until the watcher is on the bus before the item is created, so that Qt finds it when
    // the item is shown. Output is collected across reads because a line may arrive in pieces.
    ASSERT_TRUE(waitUntil([&] {
        output += watcher.readAllStandardOutput();
        return output.contains("watching\n");
    })) << output.toStdString()
        << watcher.readAllStandardError().toStdString() << watcher.errorString().toStdString();

    QtSystemTrayStatusItem item;
    item.setMenu(TarrowStatusMenu::build({.hostName = "Orvane",
                                          .hotkey = TarrowHotkey::default_(),
                                          .listsModules = true,
                                          .modules = {{"a", "Alpha", "star"}, {"b", "Beta", "star"}},
                                          .activeModuleID = "b"}));
    item.show(TarrowTrayIcon::make(TarrowHostBranding::default_()), "Orvane");
    // An error line also ends the wait, so a failed read shows up at once in the comparison below,
    // with the whole output printed.
    ASSERT_TRUE(waitUntil([&] {
        output += watcher.readAllStandardOutput();
        return output.contains("layout-end\n") || output.contains("error");
    })) << output.toStdString();
    watcher.terminate();
    watcher.waitForFinished(3000);

    std::vector<std::string> lines;
    // Lines of other kinds, such as "watching" and "layout-end", are left out of the comparison.
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("item ") || line == "separator") {
            lines.push_back(line.toStdString());
        }
    }
    // The last field follows activeModuleID "b": Beta has 1, Alpha has 0, and the entries that are
    // not modules have -1. The heading Modules is the one entry with 0 in the field before it, and
    // neither it nor the modules have a shortcut.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "item Show Orvane|Control+Alt+Space|1|-1",
                         "item Settings…|Control+,|1|-1",
                         "item Toggle Stay Expanded|Control+K|1|-1",
                         "separator",
                         "item Modules||0|-1",
                         "item Alpha||1|0",
                         "item Beta||1|1",
                         "separator",
                         "item Quit|Control+Q|1|-1",
                     }))
        << output.toStdString();
}

} // namespace
