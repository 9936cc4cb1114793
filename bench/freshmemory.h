#pragma once

#include <QString>

// Memory as the program leaves it after its first run, read in a process of its own: no
// earlier run has shaped its heap, and nothing hands freed memory back on the
// benchmark's behalf.
struct FreshMemory {
    long long resident = -1;  // resident bytes after the run, less those before it
    long long text = 0;       // bytes of cell text the list holds
    long long file = 0;       // of the resident bytes, those of the list's file in the cache folder
};

// Runs this program again as `orrelin_bench --memory DSN SQL`, `times` times; the median.
FreshMemory MeasureFreshMemory(const QString& dsn, const QString& sql, int times);

// TRUE when the arguments ask for the child's side.
bool IsFreshMemoryRun(int argc, char** argv);

// The child's side: connects to DSN, reads the resident size, runs SQL once, lets the window
// paint it and reads the size again; prints "resident N text M file F". Returns the exit code.
int FreshMemoryMain(int argc, char** argv);
