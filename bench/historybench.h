#pragma once

#include <QString>

// The history's search as the History dialog runs it for each key typed, over a full history
// of 10,000 entries: the store's search alone, and with the dialog's list filled from it.
struct HistoryBenchResult {
    double searchMs = -1;  // median over the searches below
    double dialogMs = -1;  // the same through the dialog (search and list)
    double addMs = -1;     // keeping one more run in the full history (the oldest let go)
    QString error;
};

// Makes the history at `path` (10,000 statements of varied length), then times searches for
// each prefix of a few typed texts, alternating the two ways.
HistoryBenchResult MeasureHistorySearch(const QString& path);
