#include "../TarrowSurface/TarrowTestHarness.h"

#include <QMouseEvent>
#include <QWindow>

// The back swipe of each panel window asks the controller, which lets it act only while the
// pointer is over the chrome and the host's predicate agrees.
class TarrowBackSwipeWiringTest : public TarrowTest {
protected:
    void SetUp() override
    {
        windows.nativeWindow = &nativeWindow;
        TarrowTest::SetUp();
        tarrow->configureBackSwipe([this] { return enabled; }, [this] { ++actions; });
    }

    void pressBack()
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::BackButton, Qt::BackButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&nativeWindow, &event);
    }

    QWindow nativeWindow;
    bool enabled = true;
    int actions = 0;
};

TEST_F(TarrowBackSwipeWiringTest, ActsOnlyWhileHoveringAndEnabledAndStopsWithTheWindow)
{
    open(TarrowState::expanded);
    ASSERT_TRUE(tarrow->backSwipeMonitor()->isStarted());
    pressBack();
    EXPECT_EQ(actions, 0) << "the pointer is not over the chrome";

    tarrow->updateHoverState(true, true);
    pressBack();
    EXPECT_EQ(actions, 1);
    enabled = false;
    pressBack();
    EXPECT_EQ(actions, 1);

    // Replaced closures take over.
    int replacementActions = 0;
    tarrow->configureBackSwipe([] { return true; }, [&] { ++replacementActions; });
    pressBack();
    EXPECT_EQ(replacementActions, 1);

    start(tarrow->hide());
    advance(0.5);
    EXPECT_EQ(tarrow->backSwipeMonitor(), nullptr);
    pressBack();
    EXPECT_EQ(replacementActions, 1);
}
