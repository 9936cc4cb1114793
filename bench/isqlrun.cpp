/*
 * Times a whole isql process from start to exit, so the seconds include process start and
 * connecting as well as the fetch. Its output goes to the null device, which leaves no pipe to
 * drain here.
 */
#include "isqlrun.h"

#include <QElapsedTimer>
#include <QProcess>

double IsqlSeconds(const QString& dsn, const QString& sql, QString* error)
{
    QProcess isql;
    isql.setProgram(QStringLiteral("isql"));
    isql.setArguments({QStringLiteral("-b"), QStringLiteral("-d,"), dsn});
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.setStandardErrorFile(QProcess::nullDevice());
    isql.setProcessEnvironment(QProcessEnvironment::systemEnvironment());  // the private ini paths
    QElapsedTimer timer;
    timer.start();
    isql.start();
    if (!isql.waitForStarted(-1)) {
        *error = QStringLiteral("cannot start isql: %1").arg(isql.errorString());
        return -1;
    }
    isql.write(sql.toUtf8() + "\n");
    // End of input is what makes isql finish; without it the wait below, which has no timeout,
    // would not return.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1) || isql.exitStatus() != QProcess::NormalExit) {
        *error = QStringLiteral("isql failed: %1").arg(isql.errorString());
        return -1;
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (isql.exitCode() != 0) {
        *error = QStringLiteral("isql exited with %1").arg(isql.exitCode());
        return -1;
    }
    return seconds;
}
