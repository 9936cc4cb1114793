#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArrayList>

#include <dlfcn.h>
#include <link.h>

namespace {

// The X display's OpenGL driver is unloaded when the display closes, before the leak check
// at exit; what it keeps would then show up under no library's name, past the suppressions
// that name it. Kept loaded, it is known by its name.
void KeepOpenGlDriversLoaded()
{
    QByteArrayList drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QByteArray name(info->dlpi_name);
            if (name.endsWith("_dri.so"))
                static_cast<QByteArrayList*>(data)->append(name);
            return 0;
        },
        &drivers);
    for (const QByteArray& driver : drivers)
        dlopen(driver.constData(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

// This program's tests need a real X display (OpenGL works there, through Mesa on Xvfb):
// it starts on the one `make test` gives in ORRELIN_TEST_DISPLAY. Only listing the tests
// (at build time) or a run without that display stays offscreen; the tests then fail or
// skip by themselves.
int main(int argc, char** argv)
{
    TestEnv::Isolate();
    ::testing::InitGoogleTest(&argc, argv);
    const QByteArray display = qgetenv("ORRELIN_TEST_DISPLAY");
    if (!GTEST_FLAG_GET(list_tests) && !display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int rc = RUN_ALL_TESTS();
    KeepOpenGlDriversLoaded();
    TestEnv::Cleanup();
    return rc;
}
