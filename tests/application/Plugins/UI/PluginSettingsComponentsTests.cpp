/*
 * Checks the texts, colours and layout of the widgets on the plug-in settings pages: the overview
 * with its two badges, and the feedback label. Each widget is built with real descriptors or
 * messages and shown, then its labels are read back. Expected colours are resolved from the
 * widget's own palette, so the tests hold under any theme.
 */
#include "Plugins/Notion/NotionPlugin.h"
#include "Plugins/Obsidian/ObsidianPlugin.h"
#include "Plugins/UI/PluginFeedbackLabel.h"
#include "Views/Components/PluginLogo.h"
#include "Plugins/UI/PluginSettingsOverview.h"
#include "TarrowKit/App/Theme/TarrowTheme.h"
#include "Views/Components/OrvaneSystemColors.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Reads the WindowText role, the palette entry a QLabel draws its text with.
QColor textColorOf(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

TEST(PluginSettingsOverview, BadgesFollowTheStateAndTheAutomaticSaveFlag)
{
    // An automatic-save badge text of nullptr means that the badge is hidden. `coloured` is false
    // where both badges must fall back to the secondary text colour.
    const struct {
        OrvanePluginState state;
        bool automaticSave;
        const char* stateBadge;
        const char* automaticSaveBadge;
        bool coloured;
    } cases[] = {
        {{OrvanePluginState::Configured{"Vault"}}, true, "Configured", "Auto-save on", true},
        {{OrvanePluginState::Configured{"Vault"}}, false, "Configured", nullptr, true},
        {{OrvanePluginState::Unavailable{"Choose the Obsidian folder again."}},
         true,
         "Needs attention",
         "Auto-save paused",
         false},
        {{OrvanePluginState::NeedsSetup{}}, true, "Set up", "Auto-save paused", false},
        {{OrvanePluginState::NeedsSetup{}}, false, "Set up", nullptr, false},
    };
    // One widget goes through all rows, so each state must also undo what the row before left
    // behind.
    PluginSettingsOverview overview(ObsidianPlugin::fixedDescriptor(), {OrvanePluginState::NeedsSetup{}}, false);
    overview.show();
    const QPalette& palette = overview.palette();
    const QColor secondary = TarrowTheme::derived(palette).secondaryText;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stateBadge);
        overview.setState(row.state, row.automaticSave);

        EXPECT_EQ(overview.stateBadge()->text(), row.stateBadge);
        EXPECT_EQ(textColorOf(overview.stateBadge()),
                  row.coloured ? OrvaneSystemColors::success().resolved(palette) : secondary);
        // The flag alone decides whether the badge shows. A plug-in that is not configured keeps
        // it, but with "Auto-save paused" as its text.
        EXPECT_EQ(overview.automaticSaveBadge()->isVisible(), row.automaticSave);
        if (row.automaticSaveBadge) {
            EXPECT_EQ(overview.automaticSaveBadge()->text(), row.automaticSaveBadge);
            EXPECT_EQ(textColorOf(overview.automaticSaveBadge()),
                      row.coloured ? palette.color(QPalette::Highlight) : secondary);
        }
    }
    EXPECT_EQ(overview.title()->text(), "Obsidian");
    EXPECT_EQ(overview.summary()->text(), "Save results as Markdown notes");
    EXPECT_EQ(overview.logo()->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
}

TEST(PluginSettingsOverview, ALongSummaryStaysInItsColumnAndTheBadgesAtTheTrailingEdge)
{
    OrvanePluginDescriptor descriptor = NotionPlugin::fixedDescriptor();
    // The 200 letters without a space cannot be wrapped between words, so they would push the
    // badges out if the column gave way.
    descriptor.summary = std::string(40, 'x') + " " + std::string(200, 'y');
    PluginSettingsOverview overview(descriptor, {OrvanePluginState::Configured{"Parent page configured"}}, true);
    overview.resize(420, 200);
    overview.show();
    // Lets the layout settle before the positions are read.
    QApplication::processEvents();

    const QRect badge = overview.stateBadge()->geometry();
    const QRect summary = overview.summary()->geometry();
    EXPECT_LE(summary.right(), badge.left());
    // QRect::right() is left plus width minus 1, so in a parent 400 wide the last column is 399.
    EXPECT_GE(badge.right(), overview.stateBadge()->parentWidget()->width() - 1);
}

TEST(PluginFeedbackLabel, ShowsAnErrorInTheWarningColourAndASuccessInTheSuccessColour)
{
    for (const bool isError : {true, false}) {
        SCOPED_TRACE(isError);
        PluginFeedbackLabel label(PluginFeedback{"<b>Notion: Could not find page.</b>", isError});
        label.show();

        EXPECT_EQ(label.symbolName(), isError ? "exclamationmark.circle.fill" : "checkmark.circle.fill");
        const auto& expected = isError ? OrvaneSystemColors::warning() : OrvaneSystemColors::success();
        EXPECT_EQ(label.text()->palette().color(QPalette::WindowText), expected.resolved(label.palette()));
        // The tags must show as typed, because the message can carry outside text.
        EXPECT_EQ(label.text()->textFormat(), Qt::PlainText);
        EXPECT_EQ(label.text()->text(), "<b>Notion: Could not find page.</b>");
    }
}
