/*
 * Times a cancel from inside the run itself: RunQuery does not return until the run is over, so a
 * 1 ms timer, firing whenever the run lets events through, presses the button and then watches the
 * message text. RunCancelBenches gathers the sources, runs each one once a round and prints the
 * medians at the end. AddServerSources appends to the configuration files that ODBCSYSINI and
 * ODBCINI name, so both variables must be set before it is called.
 */
#include "cancelbench.h"

#include "framework/controls/listctrl.h"
#include "framework/controls/richeditctrl.h"
#include "framework/framewnd.h"
#include "query/correlinview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr double kTargetMs = 200;
// The press comes this long after the run has begun, the driver deep in its work.
constexpr int kPressAfterMs = 400;

// One driver setting under test, with a statement slow enough for it and one latency in
// milliseconds for each round.
struct Source {
    QString label;
    QString dsn;
    QString sql;
    std::vector<double> latencies;
};

// Milliseconds from the press to the painted end, -1 when the run did not end as cancelled.
double CancelMs(COrrelinView* view, const QString& sql)
{
    // The Cancel button is looked up in this frame's status bar, so the view has to sit in a frame
    // that has one.
    CFrameWnd* frame = view->GetParentFrame();
    QElapsedTimer clock;
    qint64 pressed = -1;
    qint64 painted = -1;
    QTimer pulse;
    pulse.setInterval(1);
    // Both times are nanoseconds since the run began, and -1 marks a moment not reached yet. The
    // first branch works until the press, the second from then until the message is painted, so
    // each time is set once.
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        if (pressed < 0 && clock.elapsed() >= kPressAfterMs) {
            QPushButton* button = frame->GetStatusBar()->findChild<QPushButton*>(QStringLiteral("cancelRun"));
            // Leaves `pressed` at -1, so the next tick looks for the button again.
            if (button == nullptr)
                return;
            // Read before the click, so that the time spent in the click's own handler counts as
            // part of the latency.
            pressed = clock.nsecsElapsed();
            button->click();
        } else if (pressed >= 0 && painted < 0
                   && view->m_editMessages->GetWindowText().startsWith(QStringLiteral("Cancelled after"))) {
            // repaint() draws at once where update() would only queue the drawing, so the time
            // read next includes it.
            view->m_editMessages->repaint();
            view->m_listResults->viewport()->repaint();
            painted = clock.nsecsElapsed();
        }
    });
    const std::unique_ptr<char[]> statement(DuplicateString(sql));
    // Clears the message of the round before. If "Cancelled after" still stood there, the first
    // tick after the press would take it for the end of this run.
    view->m_editMessages->SetWindowText(QString());
    clock.start();
    pulse.start();
    view->RunQuery(statement.get());
    pulse.stop();
    // The run can return before another tick has seen the message, so the end is looked for once
    // more here.
    if (painted < 0 && view->m_editMessages->GetWindowText().startsWith(QStringLiteral("Cancelled after"))) {
        view->m_editMessages->repaint();
        painted = clock.nsecsElapsed();
    }
    // Covers a statement that ended before the press, a button that never appeared, and a run that
    // ended with some other message.
    if (pressed < 0 || painted < 0)
        return -1;
    // Nanoseconds to milliseconds: a press at 400,500,000 painted at 412,500,000 gives 12.0.
    return static_cast<double>(painted - pressed) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With five rounds this is the third smallest value; one slow round does not move it.
    return values.empty() ? 0 : values[values.size() / 2];
}

void Append(const QString& path, const QByteArray& text)
{
    // Append mode keeps the drivers and sources already in the file.
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(text);
}

// Data sources for the servers the environment names (as scripts/pg-server.sh and
// scripts/mariadb-server.sh write them).
void AddServerSources(std::vector<Source>* sources)
{
    const QString drivers = qEnvironmentVariable("ODBCSYSINI") + QStringLiteral("/odbcinst.ini");
    const QString names = qEnvironmentVariable("ODBCINI");
    // The port alone decides whether the server is measured; the other variables are read as they
    // are, and an unset one leaves its key empty.
    if (!qEnvironmentVariableIsEmpty("ORRELIN_PG_PORT")) {
        Append(drivers, "\n[PostgreSQL Cancel]\nDriver=psqlodbca.so\nUsageCount=1\n");
        // Two sources over one driver entry, OrrelinCancelPg0 and OrrelinCancelPg1, which differ
        // only in UseDeclareFetch.
        for (const char* declareFetch : {"0", "1"}) {
            const QByteArray dsn = QByteArray("OrrelinCancelPg") + declareFetch;
            Append(names, "\n[" + dsn + "]\nDriver=PostgreSQL Cancel\nServername=" + qgetenv("ORRELIN_PG_HOST")
                              + "\nPort=" + qgetenv("ORRELIN_PG_PORT") + "\nDatabase=" + qgetenv("ORRELIN_PG_DATABASE")
                              + "\nUsername=" + qgetenv("ORRELIN_PG_USER") + "\nPassword=" + qgetenv("ORRELIN_PG_PASSWORD")
                              + "\nUseDeclareFetch=" + declareFetch + "\n");
            // count(*) can give its single row only after the whole series has been counted, so no
            // row arrives before the press.
            sources->push_back({QStringLiteral("PostgreSQL (UseDeclareFetch=%1)").arg(QLatin1String(declareFetch)),
                                QString::fromLatin1(dsn),
                                QStringLiteral("SELECT count(*) FROM generate_series(1, 2000000000)"),
                                {}});
        }
    } else {
        std::printf("PostgreSQL: no server named (ORRELIN_PG_*), cancel not measured\n");
    }
    if (!qEnvironmentVariableIsEmpty("ORRELIN_MARIADB_PORT")) {
        Append(drivers, "\n[MariaDB Cancel]\nDriver=libmaodbc.so\nUsageCount=1\n");
        Append(names, "\n[OrrelinCancelMaria]\nDriver=MariaDB Cancel\nSERVER=" + qgetenv("ORRELIN_MARIADB_HOST")
                          + "\nPORT=" + qgetenv("ORRELIN_MARIADB_PORT") + "\nDATABASE="
                          + qgetenv("ORRELIN_MARIADB_DATABASE") + "\nUID=" + qgetenv("ORRELIN_MARIADB_USER")
                          + "\nPWD=" + qgetenv("ORRELIN_MARIADB_PASSWORD") + "\n");
        // The seq_1_to_100000 tables come from MariaDB's Sequence engine and need no data. Joined
        // they make 10,000,000,000 pairs, and the condition uses both sides, so it has to be
        // worked out pair by pair.
        sources->push_back({QStringLiteral("MariaDB"), QStringLiteral("OrrelinCancelMaria"),
                            QStringLiteral("SELECT count(*) FROM seq_1_to_100000 a, seq_1_to_100000 b "
                                           "WHERE a.seq * b.seq % 7 = 3"),
                            {}});
    } else {
        std::printf("MariaDB: no server named (ORRELIN_MARIADB_*), cancel not measured\n");
    }
}

}  // namespace

bool RunCancelBenches(COrrelinView* view, const char* sqliteDsn)
{
    std::vector<Source> sources{
        {QStringLiteral("SQLite (StepAPI=1)"), QString::fromLatin1(sqliteDsn),
         QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 1000000000) "
                        "SELECT count(*) FROM n"),
         {}}};
    AddServerSources(&sources);
    for (int round = 0; round < kRounds; ++round) {
        // The view changes connection for each turn, and the connecting lies outside the measured
        // time.
        for (Source& source : sources) {
            if (!view->Connect(source.dsn)) {
                std::fprintf(stderr, "orrelin_bench: the view cannot connect to %s\n", qPrintable(source.dsn));
                return false;
            }
            const double ms = CancelMs(view, source.sql);
            // One failed cancel ends the whole benchmark before any median is printed.
            if (ms < 0) {
                std::fprintf(stderr, "orrelin_bench: %s: the run did not end as cancelled: %s\n",
                             qPrintable(source.label), qPrintable(view->m_editMessages->GetWindowText()));
                return false;
            }
            source.latencies.push_back(ms);
        }
    }
    for (const Source& source : sources) {
        const double ms = Median(source.latencies);
        // The ratio is the median over kTargetMs: 30 ms prints as 0.150, and a value above 1
        // misses the target.
        std::printf("%s: cancel-ms %.1f\ncancel/target %.3f\n", qPrintable(source.label), ms, ms / kTargetMs);
    }
    std::fflush(stdout);
    return true;
}
