#pragma once

#include <QString>

#include <cstdint>

class CMessageRecorder;
class COrrelinDoc;
class COrrelinView;

// A result far larger than the list keeps in memory: `largeRows` rows of the benchmark's six
// columns on SQLite (made in `database` behind `dsn`), against the `smallRows`-row table
// `smallTable`. Alternating rounds of the floor loop and the view's run for both sizes;
// prints the large run/floor, its time per row against the small one's, Find through the
// large list against its run, and the resident memory a fresh process holds after the large
// run (less what it held before). False (after saying why) when a count is wrong.
bool LargeBench(COrrelinDoc* doc, COrrelinView* view, CMessageRecorder& recorder, const QString& dsn,
                const QString& database, const QString& smallTable, int64_t smallRows, int64_t largeRows);
