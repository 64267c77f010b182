/*
 * Takes one UpdateDialog through an offered update, a download, a verified file, a failure and the
 * up-to-date notice, and saves a picture of the screen at each. The dialog is reused throughout,
 * so every step starts from the state the one before left behind.
 */
#include "Ports/AppUpdate.h"
#include "Views/Updates/UpdateDialog.h"

#include "WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

void updateDialogSaveScreenshot(const UpdateDialog& dialog, const char* stage)
{
    runEventLoopFor(600);
    // Window 0 stands for the whole screen, so the event loop has to run first to let the dialog
    // appear and paint.
    const QImage screen = dialog.screen()->grabWindow(0).toImage();
    QDir().mkpath(UPDATE_SCREENSHOT_FOLDER);
    // When the variable is unset the suffix is empty and the name is, for example,
    // update-dialog-available.png.
    const QString suffix = qEnvironmentVariable("UPDATE_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(UPDATE_SCREENSHOT_FOLDER) + "/update-dialog-" + stage + suffix + ".png"));
}

// Hidden buttons are skipped, so a button that belongs to another stage counts as missing and
// gives null.
QPushButton* button(const UpdateDialog& dialog, const QString& text)
{
    for (auto* candidate : dialog.findChildren<QPushButton*>()) {
        if (candidate->text() == text && candidate->isVisible()) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace

TEST(UpdateDialogScreenshotTests, WalksThroughEveryStage)
{
    UpdateDialog dialog;
    int downloads = 0;
    dialog.showUpdateFound(AppUpdate{"2.1", "2.1.0", "Orvane 2.1: faster summaries",
                                     "Faster summaries.\n<b>Markup</b> stays as typed.\n• Fixes for long files."},
                           [&] { ++downloads; });
    ASSERT_TRUE(dialog.isVisible());
    // Notes read as HTML would lose their <b> tags here.
    EXPECT_EQ(dialog.findChild<QPlainTextEdit*>()->toPlainText(),
              "Faster summaries.\n<b>Markup</b> stays as typed.\n• Fixes for long files.");
    ASSERT_NE(button(dialog, "Later"), nullptr);
    updateDialogSaveScreenshot(dialog, "available");

    QPushButton* download = button(dialog, "Download");
    ASSERT_NE(download, nullptr);
    download->click();
    // The second click must not start another download, so the counter stays at 1.
    download->click();
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(dialog.stage(), UpdateDialog::Stage::downloading);
    dialog.showDownloadProgress(42'000'000, 100'000'000);
    updateDialogSaveScreenshot(dialog, "downloading");

    dialog.showDownloadVerified("/home/someone/Downloads/orvane-2.1.0-x86_64.tar.gz");
    EXPECT_EQ(dialog.stage(), UpdateDialog::Stage::verified);
    EXPECT_EQ(button(dialog, "Download"), nullptr);
    updateDialogSaveScreenshot(dialog, "verified");

    dialog.showFailure("Couldn’t download the update. Try again later.");
    EXPECT_EQ(dialog.stage(), UpdateDialog::Stage::failed);
    updateDialogSaveScreenshot(dialog, "failed");

    // Hiding first shows that showUpToDate opens the dialog by itself.
    dialog.hide();
    dialog.showUpToDate();
    EXPECT_TRUE(dialog.isVisible());
    updateDialogSaveScreenshot(dialog, "latest");
}
