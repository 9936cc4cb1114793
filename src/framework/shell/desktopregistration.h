#pragma once

#include <QString>

// The freedesktop files that make the program known to the desktop: the MIME package of
// its file type, its desktop entry and the activation file of its session-bus service.
// They are written only under the user's own data folder. The contents come from the
// program's resources (res/desktop/, installed as they are), with every Exec line made to
// start this very program.
namespace DesktopRegistration {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
QString DataHome();

QString MimePackagePath();
QString DesktopEntryPath();
QString ActivationFilePath(const QString& busName);

// `program` as one argument of an Exec line: in double quotes with '"', '`', '$' and '\'
// escaped by a backslash, then with the string value's escapes (a backslash doubled) that
// both a desktop entry and a session-bus activation file undo first. A desktop entry also
// has "%" doubled.
QString QuoteForDesktopEntry(const QString& program);
QString QuoteForBusService(const QString& program);

// Writes the resource `resource` to `target`, each "Exec=orrelin" replaced by the quoted
// `program`, through a temporary file; FALSE when it could not be written.
bool WriteFromResource(const QString& resource, const QString& target, const QString& program,
                       QString (*quote)(const QString&));

// Rebuilds the user's MIME and desktop databases with update-mime-database and
// update-desktop-database, each when it is installed.
void RefreshDatabases();

}  // namespace DesktopRegistration
