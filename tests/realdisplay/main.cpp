#include "realdisplay/realdisplay.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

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
    // A box no test presses would hold the whole run: one left open for 5 s fails the test
    // that ran it and is closed.
    QTimer watchdog;
    QPointer<QMessageBox> open;
    QElapsedTimer openFor;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            open = nullptr;
        } else if (box != open) {
            open = box;
            openFor.start();
        } else if (openFor.elapsed() > 5000) {
            ADD_FAILURE() << "a message box nobody answered: " << box->text().toStdString();
            open = nullptr;
            box->done(-1);
        }
    });
    watchdog.start(100);
    const int rc = RUN_ALL_TESTS();
    TestEnv::Cleanup();
    return rc;
}
