/*
 * Measures what SQL colouring costs in the query box by doing the same work in a coloured and in a
 * plain box, by turns and each time in a new box. The first part sets a text of 1,048,576
 * characters and, in the coloured box, colours it once more on its own; the second types into the
 * middle of a 350,000-character text. Each figure is a median over the rounds, and after each
 * timed part the text or its length is checked, so that a box that lost text cannot pass as a fast
 * one.
 */
#include "highlightbench.h"

#include "framework/controls/richeditctrl.h"
#include "framework/controls/sqlhighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr int kKeystrokes = 60;

// A script of ordinary statements, lines of some 60 characters, CR LF between them.
QString Script(qsizetype size)
{
    // The lines mix keywords, strings, numbers and both kinds of comment; the block comment runs
    // over a line end, so colouring has to carry its state from one line to the next.
    static const char* const lines[] = {
        "SELECT c.id, c.name, SUM(o.total) AS spent -- per customer",
        "  FROM customers c JOIN orders o ON o.customer_id = c.id",
        " WHERE o.placed >= '2024-01-01' AND o.status <> 'void'",
        " GROUP BY c.id, c.name HAVING SUM(o.total) > 1000.50;",
        "/* a note on the next one, over",
        "   two lines */ UPDATE stock SET qty = qty - 3 WHERE sku = 'A-17';",
    };
    QString text;
    // The loop can pass `size` by at most one line with its CR LF, which is under 80 characters,
    // so the text never has to grow again.
    text.reserve(size + 80);
    for (size_t i = 0; text.size() < size; ++i) {
        text += QString::fromLatin1(lines[i % std::size(lines)]);
        text += QStringLiteral("\r\n");
    }
    // Cuts to exactly `size` characters, which may fall in the middle of a line.
    text.truncate(size);
    return text;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value; the rounds and keystrokes above provide it.
    return values[values.size() / 2];
}

double Seconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

std::unique_ptr<CRichEditCtrl> ShownBox(bool coloured)
{
    auto box = std::make_unique<CRichEditCtrl>();
    box->resize(720, 300);
    if (coloured)
        box->SetSqlStyle();
    box->show();
    // Gets the first showing and layout over before the caller starts its clock.
    QApplication::processEvents();
    return box;
}

// One keystroke as the user makes it, until the box has painted it.
void Keystroke(CRichEditCtrl& box, QChar c)
{
    // The key code is 0, so the character reaches the box only as the event's text.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    // sendEvent returns when the event has been handled, and repaint() draws at once; together
    // they keep the whole keystroke inside the caller's timing.
    QApplication::sendEvent(&box, &press);
    QApplication::sendEvent(&box, &release);
    box.viewport()->repaint();
}

}  // namespace

bool HighlightBench()
{
    const QString big = Script(1 << 20);
    std::vector<double> colouring;
    std::vector<double> setPlain;
    std::vector<double> setColoured;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool coloured : {false, true}) {
            const std::unique_ptr<CRichEditCtrl> box = ShownBox(coloured);
            QElapsedTimer timer;
            timer.start();
            // Setting the text and painting the visible part are timed as one.
            box->SetWindowText(big);
            box->viewport()->repaint();
            (coloured ? setColoured : setPlain).push_back(Seconds(timer));
            // Checked after the time is taken, and against the CR LF text as it was given.
            if (box->GetWindowText() != big) {
                std::fprintf(stderr, "orrelin_bench: the box did not keep the 1 MB query\n");
                return false;
            }
            if (coloured) {
                // Only a coloured box gets here. The text is unchanged and no repaint is asked
                // for, so this is the cost of colouring without setting the text.
                timer.restart();
                box->Highlighter()->rehighlight();
                colouring.push_back(Seconds(timer));
            }
        }
    }
    std::printf("highlight: colouring 1 MB %.1f ms; setting it %.1f ms coloured, %.1f ms plain\n",
                Median(colouring) * 1e3, Median(setColoured) * 1e3, Median(setPlain) * 1e3);
    std::printf("highlight 1MB ms %.1f\nhighlight set coloured/plain %.3f\n", Median(colouring) * 1e3,
                Median(setColoured) / Median(setPlain));

    const QString query = Script(350000);
    std::vector<double> keyPlain;
    std::vector<double> keyColoured;
    for (int round = 0; round < kRounds; ++round) {
        for (const bool coloured : {false, true}) {
            const std::unique_ptr<CRichEditCtrl> box = ShownBox(coloured);
            // Setting the text, moving the caret and the first paint stay outside the timing of
            // the keystrokes.
            box->SetWindowText(query);
            // In the middle, inside a statement, where a change may recolour what follows.
            box->SetSel(static_cast<long>(query.size() / 2), static_cast<long>(query.size() / 2));
            box->ensureCursorVisible();
            box->viewport()->repaint();
            // Sixty strokes are reduced to one median for the round, and the medians of the seven
            // rounds to one more, so neither a slow stroke nor a slow round decides the figure.
            std::vector<double> strokes;
            // Twenty characters, so sixty strokes type it three times. Its quotes open and close a
            // string on the way, which may change the colouring of what comes after the caret.
            const QString typed = QStringLiteral("and x = 'it''s' (1) ");
            for (int k = 0; k < kKeystrokes; ++k) {
                QElapsedTimer timer;
                timer.start();
                Keystroke(*box, typed.at(k % typed.size()));
                strokes.push_back(Seconds(timer));
            }
            (coloured ? keyColoured : keyPlain).push_back(Median(strokes));
            // Each stroke must have added exactly one character: 350,000 becomes 350,060.
            if (box->GetWindowTextLength() != query.size() + kKeystrokes) {
                std::fprintf(stderr, "orrelin_bench: the typed text was not kept\n");
                return false;
            }
        }
    }
    std::printf("highlight: a keystroke in 350,000 characters %.2f ms coloured, %.2f ms plain\n",
                Median(keyColoured) * 1e3, Median(keyPlain) * 1e3);
    // Repeats the figures as plain name and value lines, with coloured over plain as a ratio.
    std::printf("highlight keystroke ms %.2f\nhighlight keystroke coloured/plain %.3f\n", Median(keyColoured) * 1e3,
                Median(keyColoured) / Median(keyPlain));
    return true;
}
