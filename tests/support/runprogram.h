#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What a finished program left: its exit code (-1 when it did not start or finish in
// time) and its standard output and error together.
struct ProgramResult {
    int exitCode = -1;
    QString output;
};

// Runs `program` with `arguments` (each its own argument, no shell) to its end.
ProgramResult RunProgram(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                         int timeoutMs = 60000);
