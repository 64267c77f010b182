#include "Views/Result/OrvaneOutputView.h"

#include "../ViewContextFixture.h"
#include "../ViewsTestRecords.h"
#include "Views/Components/FollowingOutputScrollView.h"
#include "Views/Components/OutputCopyButton.h"
#include "Views/Markdown/OrvaneMarkdownView.h"

#include <QAccessibleInterface>
#include "../ViewInput.h"

#include <gtest/gtest.h>

namespace {

QString spokenName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

} // namespace

TEST(OrvaneOutputView, StreamsWithoutControlsThenOffersTheFinishedText)
{
    ViewContextFixture fixture;
    std::vector<OrvanePluginExecution> executions;
    fixture.context.pluginBarFactory = [&executions](const OrvanePluginExecution& execution) {
        executions.push_back(execution);
        return std::unique_ptr<QWidget>();
    };
    const OrvaneHistoryItem item = itemOf("copied");
    OrvaneOutputView view(fixture.context, {item, OrvaneAction::summarize, "Partial *text*", std::nullopt, 15}, true);
    view.resize(360, 200);
    view.show();
    runPendingEvents();
    EXPECT_EQ(spokenName(&view), "Summary in progress");
    EXPECT_EQ(view.copyButton(), nullptr);
    EXPECT_FALSE(view.markdownView()->isFinished());
    EXPECT_TRUE(view.scrollView()->model().isFollowingLatest());

    const OrvaneOutput output = outputOf(OrvaneAction::summarize, "Partial *text*, finished.");
    OrvaneMarkdownView* markdown = view.markdownView();
    view.setInputs({item, OrvaneAction::summarize, output.text, output, 15});
    runPendingEvents();
    EXPECT_EQ(view.markdownView(), markdown); // updated in place
    EXPECT_EQ(spokenName(&view), "Summary");
    EXPECT_TRUE(view.markdownView()->isFinished());
    ASSERT_NE(view.copyButton(), nullptr);
    EXPECT_EQ(view.copyButton()->helpText(), "Copy summary");
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions.front().item, item);
    EXPECT_EQ(executions.front().output, output);

    click(view.copyButton());
    EXPECT_EQ(fixture.pasteboard.contents, "Partial *text*, finished.");
    // The column sits at the top trailing corner, over the text's trailing margin.
    const QRect column = view.actionsColumn()->geometry();
    EXPECT_EQ(column.top(), 0);
    EXPECT_EQ(column.right(), view.width() - 1 - 2);
}

TEST(OrvaneOutputView, StaysBetweenItsSmallestAndLargestHeight)
{
    ViewContextFixture fixture;
    std::string longText;
    for (int line = 0; line < 80; ++line) {
        longText += "A line of the result that goes on.\n\n";
    }
    OrvaneOutputView longView(fixture.context, {itemOf("source"), OrvaneAction::translate, longText, std::nullopt, 15}, true);
    OrvaneOutputView shortView(fixture.context, {itemOf("source"), OrvaneAction::translate, "Short.", std::nullopt, 15}, true);
    EXPECT_EQ(longView.maximumHeight(), 244);
    EXPECT_EQ(shortView.minimumHeight(), 170);
    EXPECT_EQ(spokenName(&shortView), "Translation in progress");
}
