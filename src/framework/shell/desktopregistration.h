#pragma once

#include <QByteArray>
#include <QString>

// The freedesktop files that make the program known to the desktop: the MIME package of
// its file type, its desktop entry, its icon and the activation file of its session-bus
// service. They are written only under the user's own data folder. The contents come from
// the program's resources (res/desktop/ and res/images/, installed as they are), with
// every Exec line made to start this very program.
//
// Paths are bytes as the system gives them: a folder or a program whose name is not
// UTF-8 is still the one written to, or started.
namespace DesktopRegistration {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
QByteArray DataHome();

QByteArray MimePackagePath();
QByteArray DesktopEntryPath();
// The 48x48 icon in the user's hicolor theme (the program has no scalable one).
QByteArray IconPath();
QByteArray ActivationFilePath(const QString& busName);

// This program's own file (/proc/self/exe), which may have been started through a link.
QByteArray ProgramPath();

// `program` as the start of an Exec line, with the string value's escapes (a backslash
// doubled) that both a desktop entry and a session-bus activation file undo first: in
// double quotes with '"', '`', '$' and '\' escaped by a backslash. A program whose path an
// Exec line cannot hold as it is (not UTF-8; in a desktop entry, one with "%", which the
// desktop looks for under its unexpanded name) is started by /bin/sh from the path's
// bytes written in octal. A desktop entry also has every "%" doubled.
QString QuoteForDesktopEntry(const QByteArray& program);
QString QuoteForBusService(const QByteArray& program);

// Writes `bytes` to `target` (its folders made as needed) through a new file beside it that
// is then renamed over it: a symbolic link in its place is replaced, never followed. False
// when it could not, with `why` saying so.
bool WriteFile(const QByteArray& target, const QByteArray& bytes, QString* why);
// The resource `resource` written to `target`, each "Exec=orrelin" replaced by the quoted
// `program`. When the system's data folders ($XDG_DATA_DIRS) already have the file under the
// same name as this program would write it (an installation's, which starts this program), the
// user's copy is removed instead, so as not to hide the system's.
bool WriteFromResource(const QString& resource, const QByteArray& target, const QByteArray& program,
                       QString (*quote)(const QByteArray&), QString* why);
// Removes the file (or link) at `path`; true when there is none left.
bool Remove(const QByteArray& path);

// Rebuilds the user's MIME and desktop databases with update-mime-database and
// update-desktop-database, each when it is installed.
void RefreshDatabases();

}  // namespace DesktopRegistration
