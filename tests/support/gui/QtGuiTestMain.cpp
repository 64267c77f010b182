// The main function of test executables that need windows and input events: a widget
// application object (on the platform the test run chooses, offscreen unless a wrapper
// gives it an X server), then GoogleTest, running the tests the command line selects.
#include "TestsOfSources.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    selectTestsOfSources(argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
