// The link lives on the Qt event loop of the test's thread: the tests run
// inside a QCoreApplication and turn its loop while they wait.

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
