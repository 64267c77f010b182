// Scripts run once in KWin, against a fake of its scripting service on the test's private session
// bus (a connection of its own, as KWin's): the script reaches KWin in a file only this user can
// read, and a KWin that does not answer holds at most one file of Orvane's, fails each run at the
// call timeout, and only the newest run hears back.
#include "linux/desktop/KWinScripts.h"

#include "FakeKWinScripting.h"
#include "WaitUntil.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(KWinScripts, AScriptReachesKWinInAPrivateFileThatGoesOnceItRan)
{
    FakeKWinScripting kwin(true);
    QObject context;
    std::optional<bool> ran;
    KWinScripts::runOnce("workspace.activeClient = null;", &context, [&](bool result) { ran = result; });
    ASSERT_TRUE(waitUntil([&] { return ran.has_value(); }, 5000));
    EXPECT_TRUE(*ran);
    ASSERT_TRUE(waitUntil([&] { return kwin.members.size() == 4; }, 5000)) << "the script is unloaded once it ran";
    EXPECT_EQ(kwin.members, (std::vector<QString>{"unloadScript", "loadScript", "start", "unloadScript"}));
    ASSERT_EQ(kwin.scripts.size(), 1u);
    EXPECT_EQ(kwin.scripts[0], "workspace.activeClient = null;");
    EXPECT_EQ(kwin.permissions[0] & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(waitUntil([] { return FakeKWinScripting::scriptFiles().isEmpty(); }, 5000));
}

TEST(KWinScripts, AKWinThatNeverAnswersHoldsOneFileAndOnlyTheNewestRunFailsAtTheTimeout)
{
    FakeKWinScripting kwin(false);
    QObject context;
    std::vector<std::pair<int, bool>> heard;
    for (int run = 0; run < 20; ++run) {
        KWinScripts::runOnce("// run " + QString::number(run), &context,
                             [&heard, run](bool ran) { heard.emplace_back(run, ran); });
        EXPECT_LE(FakeKWinScripting::scriptFiles().size(), 1) << run;
    }
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, KWinScripts::callTimeoutMilliseconds + 5000));
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{19, false}}));
    EXPECT_TRUE(waitUntil([] { return FakeKWinScripting::scriptFiles().isEmpty(); }, 5000));
}

} // namespace
