/*
 * Fills a history to its limit with generated statements, then times three things: adding to the
 * full history, searching the store directly, and searching through the History dialog. The store
 * and the dialog run the same list of searches in each round, so the difference between their
 * medians is what the dialog adds. A failure in the store ends the measurement early, with `error`
 * set and the times not yet reached left at -1.
 */
#include "historybench.h"

#include "framework/dialogs/dialoganswerer.h"
#include "history/historydialog.h"
#include "history/queryhistory.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const char* const kTables[] = {"orders", "customers", "invoice_lines", "products", "stock_moves", "payments",
                               "suppliers", "shipments", "audit_log", "price_lists"};
const char* const kColumns[] = {"id", "total", "name", "created_at", "status", "amount", "customer_id",
                                "quantity", "note", "city"};
// Together these have 47 prefixes. No generated statement contains a z, so the last text stands
// for words that are not found.
const char* const kTyped[] = {"orders total", "SELECT status", "customer_id 42", "zzz-none"};

// `i` ends up in the WHERE clause, so no two statements are the same, whatever the random picks.
QString Statement(QRandomGenerator& random, int i)
{
    const auto pick = [&](const auto& list) {
        return QString::fromLatin1(list[random.bounded(int(std::size(list)))]);
    };
    // The first arg() call fills %1 to %4 in one go; %5 is then the lowest marker left for the
    // number.
    QString sql = QStringLiteral("SELECT %1, %2\r\nFROM %3\r\nWHERE %4 = %5").arg(pick(kColumns), pick(kColumns),
                                                                               pick(kTables), pick(kColumns))
                      .arg(i);
    // Some long ones, as scripts pasted into the box are.
    const int extra = random.bounded(100) < 10 ? random.bounded(20) : random.bounded(3);
    // bounded() excludes its limit: about one statement in ten gets 0 to 19 of these lines, the
    // others 0 to 2.
    for (int k = 0; k < extra; ++k)
        sql += QStringLiteral("\r\n  AND %1 <> '%2'").arg(pick(kColumns), pick(kTables));
    return sql;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // -1 for no values, the same mark for "not measured" that the result starts with.
    return values.empty() ? -1 : values[values.size() / 2];
}

}  // namespace

HistoryBenchResult MeasureHistorySearch(const QString& path)
{
    HistoryBenchResult result;
    CQueryHistory history(path);
    // A fixed seed, so that each run of the benchmark searches the same statements.
    QRandomGenerator random(25);
    for (int i = 0; i < CQueryHistory::kMaxEntries; ++i) {
        HistoryEntry entry;
        entry.text = Statement(random, i);
        // Spreads the entries evenly over four data sources, bench0 to bench3.
        entry.dataSource = QStringLiteral("bench%1").arg(i % 4);
        entry.outcome = {HistoryOutcome::Rows, i};
        entry.durationMs = i % 3000;
        if (!history.Add(entry)) {
            result.error = history.LastError();
            return result;
        }
    }
    // What the end of every run costs once the history is full.
    std::vector<double> adds;
    // The history is at kMaxEntries already, so each of these entries goes into a full store. The
    // statement is made before the clock starts.
    for (int i = 0; i < 21; ++i) {
        HistoryEntry entry;
        entry.text = Statement(random, CQueryHistory::kMaxEntries + i);
        entry.dataSource = QStringLiteral("bench");
        QElapsedTimer timer;
        timer.start();
        if (!history.Add(entry)) {
            result.error = history.LastError();
            return result;
        }
        adds.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    result.addMs = Median(adds);
    QStringList searches;
    for (const char* typed : kTyped) {
        const QString text = QString::fromLatin1(typed);
        // One search for each key typed: "orders total" gives "o", "or" and so on up to all twelve
        // characters.
        for (qsizetype n = 1; n <= text.size(); ++n)
            searches << text.left(n);
    }
    searches << QString();  // everything

    std::vector<double> store;
    std::vector<double> dialog;
    for (int round = 0; round < 3; ++round) {
        for (const QString& words : searches) {
            QElapsedTimer timer;
            timer.start();
            const qsizetype found = history.Search(words).size();
            store.push_back(double(timer.nsecsElapsed()) / 1e6);
            // Other words may well find nothing, but an empty search finds everything, so no
            // result there means that there are no entries.
            if (found == 0 && words.isEmpty()) {
                result.error = QStringLiteral("the history is empty");
                return result;
            }
        }
        CDialogAnswerer answerer;
        // Has to be in place before DoModal, which does not return until the dialog ends; the
        // searches therefore run in here, while the dialog is open. The cast throws if some other
        // dialog turns up.
        answerer.answers += [&](CDialog& d) {
            auto& box = dynamic_cast<CHistoryDialog&>(d);
            for (const QString& words : searches) {
                QElapsedTimer timer;
                timer.start();
                box.m_editSearch->setText(words);  // what a key typed does
                dialog.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            // Without this DoModal would never return.
            box.EndDialog(IDCANCEL);
        };
        CHistoryDialog box(history);
        box.DoModal();
    }
    result.searchMs = Median(store);
    result.dialogMs = Median(dialog);
    return result;
}
