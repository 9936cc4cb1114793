#include "app/correlinapp.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a display Qt would abort with its own message; say it plainly instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("Orrelin needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).\n", stderr);
        return EXIT_FAILURE;
    }
    QApplication application(argc, argv);
    COrrelinApp app;
    if (!app.InitInstance())
        return app.GetStartExitCode();
    return app.Run();
}
