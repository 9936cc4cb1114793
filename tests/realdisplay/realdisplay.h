#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <gtest/gtest.h>

// The tests of this program run on a real X server: `make test` starts one and exports
// ORRELIN_TEST_DISPLAY (":N") and ORRELIN_DISPLAY_REQUIRED=1. A test starts with
// ORRELIN_REQUIRE_DISPLAY(): without a display it fails when one is required or was named
// and could not be opened, and is skipped when none was named (a program run by hand).
namespace RealDisplay {

inline QByteArray Named()
{
    return qgetenv("ORRELIN_TEST_DISPLAY");
}

inline bool Required()
{
    return !qEnvironmentVariableIsEmpty("ORRELIN_DISPLAY_REQUIRED");
}

inline bool Open()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

}  // namespace RealDisplay

#define ORRELIN_REQUIRE_DISPLAY()                                                                    \
    do {                                                                                             \
        if (!RealDisplay::Open()) {                                                                  \
            if (!RealDisplay::Named().isEmpty())                                                     \
                FAIL() << "the X display ORRELIN_TEST_DISPLAY=" << RealDisplay::Named().constData()  \
                       << " could not be opened";                                                    \
            if (RealDisplay::Required())                                                             \
                FAIL() << "ORRELIN_DISPLAY_REQUIRED is set but ORRELIN_TEST_DISPLAY is not";         \
            GTEST_SKIP() << "no X display (ORRELIN_TEST_DISPLAY unset; `make test` starts one)";     \
        }                                                                                            \
    } while (false)
