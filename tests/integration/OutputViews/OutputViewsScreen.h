#pragma once

#include "Ports/BrowserOpening.h"

#include "WaitUntil.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

// What the result views' screen tests share: a browser that opens nothing, time for the
// views to settle, and the screen saved under a name.
class NoBrowser final : public BrowserOpening {
public:
    bool open(const std::string&) override { return false; }
};

inline void settle(int milliseconds = 300)
{
    waitUntil([] { return false; }, milliseconds);
}

inline void saveScreen(const QString& name)
{
    QDir().mkpath(OUTPUT_SCREENSHOT_FOLDER);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString suffix = qEnvironmentVariable("OUTPUT_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(OUTPUT_SCREENSHOT_FOLDER) + "/" + name + suffix + ".png"));
}
