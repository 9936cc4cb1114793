#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Process-wide isolation for tests: HOME, XDG_* and the ODBC configuration point into
// one temporary folder made for this process.
namespace TestEnv {
void Isolate();
// The temporary folder of this process.
QString Root();
// Removes the temporary folder.
void Cleanup();
// The files under the folder's config, data and cache folders (what a program writes for
// the user) that hold `bytes`; a file that cannot be read counts as holding them.
QStringList FilesHolding(const QByteArray& bytes);
}
