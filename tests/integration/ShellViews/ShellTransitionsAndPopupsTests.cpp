#include "TarrowKit/App/AppServices.h"
#include "TarrowKit/App/TarrowEnvironment.h"
#include "TarrowKit/App/TarrowPresentationPinning.h"
#include "TarrowKit/App/TarrowPresentationPinningKey.h"
#include "TarrowKit/App/Views/Shared/TarrowSnapshotTransition.h"
#include "TarrowKit/App/Views/Shared/TarrowSymbolReplaceEffect.h"
#include "TarrowKit/App/Views/TarrowKeepsExpanded.h"

#include "TarrowAnimation/TarrowFrameClock.h"

#include "ManualTime.h"
#include "WaitUntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QProcess>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A pane standing for a page of the panel: a rounded card with a title.
class Pane final : public QWidget {
public:
    Pane(QColor color, QString title, QWidget* parent) : QWidget(parent), color_(color), title_(std::move(title)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color_);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 10, 10);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, title_);
    }

private:
    QColor color_;
    QString title_;
};

// Replace effects from one symbol to another, each started a step later than the one before.
class ReplaceRow final : public QWidget {
public:
    explicit ReplaceRow(TarrowFrameClock& frameClock, QWidget* parent) : QWidget(parent)
    {
        for (int index = 0; index < 5; ++index) {
            effects_.push_back(
                std::make_unique<TarrowSymbolReplaceEffect>(frameClock, "info.circle.fill", [this] { update(); }));
        }
        setFixedSize(5 * 40, 40);
    }

    std::vector<std::unique_ptr<TarrowSymbolReplaceEffect>>& effects() { return effects_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (std::size_t index = 0; index < effects_.size(); ++index) {
            effects_[index]->paint(painter, QRectF(index * 40 + 8, 8, 24, 24), QColor(255, 255, 255, 242), 2);
        }
    }

private:
    std::vector<std::unique_ptr<TarrowSymbolReplaceEffect>> effects_;
};

// Presses a key on the X server, where the open popup holds the keyboard.
void pressOnServer(const char* key)
{
    ASSERT_EQ(QProcess::execute("xdotool", {"key", key}), 0);
}

TEST(ShellTransitionsScreenshotTests, ASwapHalfWayAndSymbolsBeingReplacedAsAPersonSeesThem)
{
    ManualClock clock;
    TarrowFrameClock frameClock(clock);
    // The views go first; the frames they still asked for end while the clock is there.
    struct EndFrames {
        ~EndFrames() { runPendingEvents(); }
    } endFrames;
    QWidget window;
    window.setWindowTitle("Shell transitions");
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(24, 24, 24));
    window.setPalette(palette);
    window.resize(360, 220);

    auto* container = new QWidget(&window);
    container->setGeometry(20, 20, 240, 120);
    auto* home = new Pane(QColor(52, 120, 246), "Home", container);
    auto* settings = new Pane(QColor(200, 90, 40), "Settings", container);
    home->setGeometry(container->rect());
    settings->setGeometry(container->rect());
    settings->hide();
    auto* transition = new TarrowSnapshotTransition(frameClock, container);
    auto* row = new ReplaceRow(frameClock, &window);
    row->move(20, 160);
    window.move(40, 40);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));

    const auto swap = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::linear, 0.4);
    transition->remove(home, {.opacity = 0, .offset = QPointF(-80, 0)}, swap);
    home->hide();
    settings->show();
    transition->insert(settings, {.opacity = 0, .offset = QPointF(80, 0), .scale = 0.8}, swap);

    const auto replace = TarrowAnimation::curve(TarrowAnimation::Curve::Easing::easeOut, 0.16);
    for (auto& effect : row->effects()) {
        effect->setSymbol("checkmark.circle.fill", replace);
        advanceInSteps(clock, 0.04);
    }
    // The swap is at half way (0.2 of 0.4 s); the symbols at 0.2, 0.16, 0.12, 0.08 and 0.04 s.
    ASSERT_TRUE(transition->isRunning());
    runEventLoopFor(800);

    const QImage screen = window.screen()->grabWindow(0).toImage();
    QDir().mkpath(SHELL_SCREENSHOT_FOLDER);
    const QString suffix = qEnvironmentVariable("SHELL_SCREENSHOT_SUFFIX");
    ASSERT_TRUE(screen.save(QString(SHELL_SCREENSHOT_FOLDER) + "/shell-transitions" + suffix + ".png"));

    const QImage shot = window.grab().toImage();
    const QColor background(24, 24, 24);
    // The settings picture reaches 40 past the container's right edge (x 260) and is cut there.
    for (int x = 262; x < 300; x += 4) {
        EXPECT_EQ(shot.pixelColor(x, 80), background) << "x " << x;
    }
    // Both pictures are half faded: no pixel of the container is a page's full colour.
    const QColor middle = shot.pixelColor(140, 40);
    EXPECT_NE(middle, QColor(200, 90, 40));
    EXPECT_NE(middle, QColor(52, 120, 246));
    EXPECT_NE(middle, background);
}

// Popups are windows of their own on X: the panel is held from the moment one maps until 0.4 s
// after it closes, however it closes.
TEST(ShellPopupsOnX, AnOpenComboListOrMenuHoldsThePanel)
{
    ManualClock clock;
    struct EndWaits {
        ~EndWaits() { runPendingEvents(); }
    } endWaits;
    auto broker = TarrowPresentationPinning::make();
    auto services = std::make_shared<AppServices>();
    services->register_<TarrowPresentationPinningKey>(broker);
    TarrowEnvironmentValues values;
    values.appServices = services;
    TarrowEnvironment environment(values);
    QWidget window;
    environment.attachTo(&window);
    auto* comboBox = new QComboBox(&window);
    comboBox->addItems({"Built-in display", "Primary display"});
    comboBox->move(20, 20);
    auto* menuButton = new QWidget(&window);
    auto* menu = new QMenu(menuButton);
    menu->addAction("Summary");
    menu->addAction("Translation");
    TarrowKeepsExpanded::whileOpen(comboBox, clock);
    TarrowKeepsExpanded::whileOpen(menu, menuButton, clock);
    window.resize(240, 120);
    window.move(40, 300);
    window.show();
    // Escape reaches an open popup through the window that has the keyboard.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); })) << "the window never got the keyboard";

    comboBox->showPopup();
    QWidget* list = comboBox->view()->window();
    EXPECT_TRUE(broker->isPinned());
    ASSERT_TRUE(waitUntil([list] { return list->windowHandle() != nullptr && list->windowHandle()->isExposed(); }));
    pressOnServer("Escape");
    ASSERT_TRUE(waitUntil([list] { return !list->isVisible(); }));
    EXPECT_TRUE(broker->isPinned()) << "held for the grace period";
    advanceInSteps(clock, 0.41);
    EXPECT_FALSE(broker->isPinned());

    menu->popup(window.mapToGlobal(QPoint(40, 40)));
    EXPECT_TRUE(broker->isPinned());
    ASSERT_TRUE(waitUntil([menu] { return menu->windowHandle() != nullptr && menu->windowHandle()->isExposed(); }));
    pressOnServer("Escape");
    ASSERT_TRUE(waitUntil([menu] { return !menu->isVisible(); }));
    advanceInSteps(clock, 0.41);
    EXPECT_FALSE(broker->isPinned());
}

} // namespace
