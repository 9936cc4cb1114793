#include "framework/shell/desktopregistration.h"
#include "framework/winapp.h"

#include <QStringList>

namespace {

void Keep(bool written, const QString& why, QStringList* failures)
{
    if (!written && failures != nullptr)
        failures->append(why);
}

}  // namespace

void CWinApp::EnableShellOpen()
{
    // The desktop starts a new process for each file it opens: nothing to set up.
}

void CWinApp::RegisterShellFileTypes(BOOL /*compatibility*/, QStringList* failures)
{
    // The print and print-to actions are always part of the entry.
    const QByteArray program = DesktopRegistration::ProgramPath();
    QString why;
    Keep(DesktopRegistration::WriteFromResource(QStringLiteral(":/desktop/orrelin.xml"),
                                                DesktopRegistration::MimePackagePath(), program, nullptr, &why),
         why, failures);
    Keep(DesktopRegistration::WriteFromResource(QStringLiteral(":/desktop/orrelin.desktop"),
                                                DesktopRegistration::DesktopEntryPath(), program,
                                                &DesktopRegistration::QuoteForDesktopEntry, &why),
         why, failures);
    // The icon both name, for the program and for its documents.
    Keep(DesktopRegistration::WriteFromResource(QStringLiteral(":/images/orrelin.png"),
                                                DesktopRegistration::IconPath(), program, nullptr, &why),
         why, failures);
    DesktopRegistration::RefreshDatabases();
}

void CWinApp::UnregisterShellFileTypes()
{
    DesktopRegistration::Remove(DesktopRegistration::MimePackagePath());
    DesktopRegistration::Remove(DesktopRegistration::DesktopEntryPath());
    DesktopRegistration::Remove(DesktopRegistration::IconPath());
    DesktopRegistration::RefreshDatabases();
}
