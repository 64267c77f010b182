// The status item in an XEmbed tray of our own on a private X server with openbox: it docks
// (also when the tray starts after it), a right or left click opens its menu, and the keyboard
// chooses from it. The menu's screenshot goes to the screenshots folder.
#include "linux/qt/QtSystemTrayStatusItem.h"

#include "TarrowApp/TarrowStatusMenu.h"
#include "TarrowApp/TarrowTrayIcon.h"

#include "RootScreenshot.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs xdotool while the event loop keeps running (Qt must answer the server meanwhile).
void trayXdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    ASSERT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
}

class TrayHost {
public:
    TrayHost()
    {
        process_.setProgram(XEMBED_TRAY_HOST_PROGRAM);
        process_.start();
    }
    ~TrayHost()
    {
        process_.terminate();
        process_.waitForFinished(3000);
    }

    // The root position of the first docked icon's centre, once it is docked.
    std::optional<QPoint> waitForDockedIcon()
    {
        std::optional<QPoint> point;
        waitUntil([&] {
            output_ += process_.readAllStandardOutput();
            for (const QByteArray& line : output_.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() == 3 && words[0] == "docked") {
                    point = QPoint(words[1].toInt(), words[2].toInt());
                }
            }
            return point.has_value();
        });
        return point;
    }

private:
    QProcess process_;
    QByteArray output_;
};

TarrowStatusMenuContent content()
{
    return {.hostName = "Orvane",
            .hotkey = TarrowHotkey::default_(),
            .listsModules = true,
            .modules = {{"a", "Alpha", "star"}, {"b", "Beta", "text.bubble"}},
            .activeModuleID = "a"};
}

struct Chosen {
    std::vector<TarrowStatusAction> actions;
};

std::unique_ptr<QtSystemTrayStatusItem> makeItem(Chosen& chosen)
{
    auto item = std::make_unique<QtSystemTrayStatusItem>();
    item->onChoice = [&chosen](TarrowStatusAction action, const std::optional<std::string>&) {
        chosen.actions.push_back(action);
    };
    item->setMenu(TarrowStatusMenu::build(content()));
    return item;
}

TEST(TrayStatusItem, DocksOpensItsMenuOnARightClickAndQuitsFromTheKeyboard)
{
    TrayHost tray;
    Chosen chosen;
    auto item = makeItem(chosen);
    item->show(TarrowTrayIcon::make(TarrowHostBranding::default_()), "Orvane");
    const std::optional<QPoint> icon = tray.waitForDockedIcon();
    ASSERT_TRUE(icon);

    trayXdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "3"});
    ASSERT_TRUE(waitUntil([&] { return item->menu()->isVisible(); }));
    // Let the menu finish drawing before the screenshot.
    waitUntil([] { return false; }, 300);
    const QImage screen = rootScreenshot();
    ASSERT_FALSE(screen.isNull());
    QDir().mkpath(TRAY_SCREENSHOT_FOLDER);
    screen.save(QString(TRAY_SCREENSHOT_FOLDER) + "/tray-menu-open.png");

    QStringList titles;
    for (QAction* action : item->menu()->actions()) {
        titles << (action->isSeparator() ? "-" : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Show Orvane", "Settings…", "Toggle Stay Expanded", "-", "Modules", "Alpha", "Beta",
                                   "-", "Quit"}));
    EXPECT_EQ(item->menu()->actions().at(0)->shortcut().toString(), "Ctrl+Alt+Space");

    // Up from the top wraps to the last item: Quit.
    trayXdotool({"key", "Up", "Return"});
    ASSERT_TRUE(waitUntil([&] { return !chosen.actions.empty(); }));
    EXPECT_EQ(chosen.actions, std::vector{TarrowStatusAction::quit});
}

TEST(TrayStatusItem, DocksInATrayThatStartsLaterAndALeftClickOpensTheMenuToo)
{
    Chosen chosen;
    auto item = makeItem(chosen);
    item->show(TarrowTrayIcon::make(TarrowHostBranding::default_()), "Orvane");
    waitUntil([] { return false; }, 300);

    TrayHost tray;
    const std::optional<QPoint> icon = tray.waitForDockedIcon();
    ASSERT_TRUE(icon);
    trayXdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
    ASSERT_TRUE(waitUntil([&] { return item->menu()->isVisible(); }));
    trayXdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return !item->menu()->isVisible(); }));
    EXPECT_TRUE(chosen.actions.empty());
}

} // namespace
