#pragma once

// A layer's Qt Test classes share one program. Each class is registered
// under the name of its source file and run alone, in a process of its own,
// as a program of its own would be:
//
//   ui_tests tst_keyboard [Qt Test arguments, e.g. a function's name]
//
// VEXMOOR_TEST(tst_x, Class) stands where QTEST_MAIN(Class) would: the
// application is a QApplication when the program links Qt Widgets, a
// QGuiApplication when it links Qt Gui only, a QCoreApplication otherwise.
// VEXMOOR_TEST_GUILESS and VEXMOOR_TEST_APPLESS match QTEST_GUILESS_MAIN and
// QTEST_APPLESS_MAIN. A class that must do something before its application
// exists registers a function of its own with VEXMOOR_TEST_RUNNER.

#include <QCoreApplication>
#include <QTest>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#define VEXMOOR_TEST_APPLICATION QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define VEXMOOR_TEST_APPLICATION QGuiApplication
#else
#define VEXMOOR_TEST_APPLICATION QCoreApplication
#endif

namespace vexmoor::test {

// Runs one test class; argv[0] is the program, the rest Qt Test's arguments.
using TestRunner = int (*)(int argc, char** argv);

// Called at static initialisation; a name given twice stops the program.
bool registerTest(const char* name, TestRunner run);

template <typename Application, typename TestObject>
int runWithApplication(int argc, char** argv)
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

template <typename TestObject>
int runWithoutApplication(int argc, char** argv)
{
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace vexmoor::test

#define VEXMOOR_TEST_RUNNER(name, run) \
    [[maybe_unused]] static const bool vexmoorTestRegistered_##name = ::vexmoor::test::registerTest(#name, run);

#define VEXMOOR_TEST(name, TestObject) \
    VEXMOOR_TEST_RUNNER(name, (::vexmoor::test::runWithApplication<VEXMOOR_TEST_APPLICATION, TestObject>))
#define VEXMOOR_TEST_GUILESS(name, TestObject) \
    VEXMOOR_TEST_RUNNER(name, (::vexmoor::test::runWithApplication<QCoreApplication, TestObject>))
#define VEXMOOR_TEST_APPLESS(name, TestObject) \
    VEXMOOR_TEST_RUNNER(name, (::vexmoor::test::runWithoutApplication<TestObject>))
