#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // Before anything reads them: every folder Qt, Mesa, the driver manager and the
    // drivers may write to points into this process's own temporary folder.
    TestEnv::Isolate();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    TestEnv::Cleanup();
    return rc;
}
