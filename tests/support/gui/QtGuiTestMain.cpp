// The main function of test executables that need windows and input events: a GUI
// application object (on the offscreen platform the tests run with), then GoogleTest.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
