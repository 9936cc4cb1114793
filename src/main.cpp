#include "app/correlinapp.h"
#include "framework/commandlineinfo.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool AsksOnlyForText(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--version") == 0)
            return true;
    }
    return false;
}

// The automation service and the registration switches show no window either.
bool NeedsNoScreen(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    CCommandLineInfo info;
    info.ParseArguments(arguments);
    return info.m_bRunAutomated || info.m_bRunEmbedded || info.m_nShellCommand == CCommandLineInfo::AppRegister
           || info.m_nShellCommand == CCommandLineInfo::AppUnregister;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // --help and --version print and end, the automation service and the registration
        // switches show nothing: they need no screen.
        if (AsksOnlyForText(argc, argv) || NeedsNoScreen(argc, argv)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else {
            // Without a display Qt would abort with its own message; say it plainly instead.
            std::fputs("Orrelin needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).\n",
                       stderr);
            return EXIT_FAILURE;
        }
    }
    QApplication application(argc, argv);
    COrrelinApp app;
    if (!app.InitInstance()) {
        // A start that ends here (print only, a file that would not open) still keeps the
        // recent-file list and the profile.
        app.ExitInstance();
        return app.GetStartExitCode();
    }
    return app.Run();
}
