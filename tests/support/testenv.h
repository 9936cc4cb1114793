#pragma once

#include <QString>

// Process-wide isolation for tests: HOME, XDG_* and the ODBC configuration point into
// one temporary folder made for this process.
namespace TestEnv {
void Isolate();
// The temporary folder of this process.
QString Root();
// Removes the temporary folder.
void Cleanup();
}
