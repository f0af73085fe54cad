// Entry point of every Qt test executable: the offscreen platform unless the
// caller chose one (the end-to-end run uses xcb), one QApplication, then
// GoogleTest. QTest's mouse and key functions drive the widgets.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#ifdef DATRELLE_TEST_SOURCE_DIR
    setenv("DATRELLE_SOURCE_DIR", DATRELLE_TEST_SOURCE_DIR, 0);
    setenv("DATRELLE_BINARY_DIR", DATRELLE_TEST_BINARY_DIR, 0);
#endif
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Datrelle");
    return RUN_ALL_TESTS();
}
