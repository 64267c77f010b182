// The main function of every console test executable: a Qt application object for the
// event loop that coroutines resume on, then GoogleTest, running the tests the command line
// selects.
#include "TestsOfSources.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    selectTestsOfSources(argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
