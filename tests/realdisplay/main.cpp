#include "realdisplay/realdisplay.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

// A process has one platform: this program's QApplication runs on the X display named by
// ORRELIN_TEST_DISPLAY, falling back to offscreen (where every test fails or skips saying
// why) when none is named or it cannot be opened.
int main(int argc, char** argv)
{
    TestEnv::Isolate();
    ::testing::InitGoogleTest(&argc, argv);
    QByteArray platform("offscreen");
    QByteArray display = RealDisplay::Named();
    if (!display.isEmpty())
        platform = "xcb;offscreen";
    std::vector<char*> args(argv, argv + argc);
    char platformOption[] = "-platform";
    char displayOption[] = "-display";
    args.push_back(platformOption);
    args.push_back(platform.data());
    if (!display.isEmpty()) {
        args.push_back(displayOption);
        args.push_back(display.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    const int rc = RUN_ALL_TESTS();
    TestEnv::Cleanup();
    return rc;
}
