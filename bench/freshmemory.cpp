/*
 * Holds both sides of a memory reading taken in a separate process. MeasureFreshMemory starts this
 * same executable with a switch, and FreshMemoryMain, chosen by IsFreshMemoryRun, makes the one
 * run and prints a line of six words. The parent parses that line, so the format printed and the
 * words checked have to change together.
 */
#include "freshmemory.h"

#include "benchhost.h"
#include "listmemory.h"

#include "framework/controls/listctrl.h"
#include "framework/messageservice.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QByteArray>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char kSwitch[] = "--memory";

}  // namespace

bool IsFreshMemoryRun(int argc, char** argv)
{
    // Four arguments: the program, the switch, the data source and the statement.
    return argc == 4 && std::strcmp(argv[1], kSwitch) == 0;
}

int FreshMemoryMain(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dsn = QString::fromLocal8Bit(argv[2]);
    const QString sql = QString::fromLocal8Bit(argv[3]);
    CMessageRecorder recorder;  // no box may wait for an answer
    BenchHost host;
    if (!host.Connect(dsn)) {
        std::fprintf(stderr, "orrelin_bench: the view cannot connect to %s\n", qPrintable(dsn));
        return 1;
    }
    // Lets the events left by showing and connecting finish first, so that their memory falls into
    // the reading before the run.
    QApplication::processEvents();
    const long long before = ResidentBytes();
    const std::unique_ptr<char[]> statement(DuplicateString(sql));
    host.View()->RunQuery(statement.get());
    // The list's first layout and paint, as the window shows it.
    QApplication::processEvents();
    const long long after = ResidentBytes();
    // A recorded box counts as a failed run, and so does a negative size.
    if (!recorder.boxes.isEmpty() || before < 0 || after < 0) {
        std::fprintf(stderr, "orrelin_bench: the run for the memory reading failed\n");
        return 1;
    }
    // An absolute size, while the resident figure printed with it is a difference.
    const long long file = CacheFileResidentBytes();
    std::printf("resident %lld text %lld file %lld\n", after - before, TextBytes(host.View()->m_listResults), file);
    std::fflush(stdout);
    return 0;
}

// Any child that fails makes the result a default FreshMemory, whose resident of -1 tells the
// caller so.
FreshMemory MeasureFreshMemory(const QString& dsn, const QString& sql, int times)
{
    std::vector<FreshMemory> readings;
    for (int i = 0; i < times; ++i) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QString::fromLatin1(kSwitch), dsn, sql});
        // The child's errors go straight to this process's stderr; its stdout stays apart for
        // parsing.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return {};
        // simplified() drops the line end, so "resident 52000000 text 31000000 file 0" splits into
        // six words with the numbers at 1, 3 and 5.
        const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
        if (words.size() != 6 || words[0] != "resident" || words[2] != "text" || words[4] != "file")
            return {};
        readings.push_back(FreshMemory{words[1].toLongLong(), words[3].toLongLong(), words[5].toLongLong()});
    }
    if (readings.empty())
        return {};
    // Whole readings are sorted by their resident size, so the three numbers returned come from
    // one and the same run.
    std::sort(readings.begin(), readings.end(),
              [](const FreshMemory& a, const FreshMemory& b) { return a.resident < b.resident; });
    return readings[readings.size() / 2];
}
