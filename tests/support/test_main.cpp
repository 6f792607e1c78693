// Shared main() of every test binary: a headless Qt application around GoogleTest.
//
// gtest_discover_tests runs the binaries at build time without the tests' environment,
// so the headless defaults are set here when the caller has not chosen otherwise.
#ifdef FC_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The test runner's marker: platform back ends that would reach the desktop stay silent under it.
    ::setenv("FLOORCAST_TEST_RUNNER", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef FC_TEST_MODULE_DIR
    // The application's modules sit beside its executable; a test binary finds them here.
    TestApplication::addLibraryPath(QStringLiteral(FC_TEST_MODULE_DIR));
#endif
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
