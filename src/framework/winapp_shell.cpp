#include "framework/shell/desktopregistration.h"
#include "framework/winapp.h"

#include <QCoreApplication>
#include <QFile>

void CWinApp::EnableShellOpen()
{
    // The desktop starts a new process for each file it opens: nothing to set up.
}

void CWinApp::RegisterShellFileTypes(BOOL /*compatibility*/)
{
    // The print and print-to actions are always part of the entry.
    const QString program = QCoreApplication::applicationFilePath();
    DesktopRegistration::WriteFromResource(QStringLiteral(":/desktop/orrelin.xml"),
                                           DesktopRegistration::MimePackagePath(), program,
                                           &DesktopRegistration::QuoteForDesktopEntry);
    DesktopRegistration::WriteFromResource(QStringLiteral(":/desktop/orrelin.desktop"),
                                           DesktopRegistration::DesktopEntryPath(), program,
                                           &DesktopRegistration::QuoteForDesktopEntry);
    DesktopRegistration::RefreshDatabases();
}

void CWinApp::UnregisterShellFileTypes()
{
    QFile::remove(DesktopRegistration::MimePackagePath());
    QFile::remove(DesktopRegistration::DesktopEntryPath());
    DesktopRegistration::RefreshDatabases();
}
