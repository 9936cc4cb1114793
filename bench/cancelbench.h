#pragma once

class COrrelinView;

// How long a cancel takes: from the press of the status bar's Cancel button to the run's
// end as the window paints it ("Cancelled after 0 rows." in the messages), for a statement
// that works long before its first row, on each driver the environment offers: SQLite
// (StepAPI=1, the work in the first fetch), PostgreSQL with UseDeclareFetch 0 and 1 and
// MariaDB (the work in the execute). The drivers take turns, five rounds; prints each one's
// median in milliseconds and as a ratio to the 200 ms it should stay within. False when a
// run did not end as cancelled.
bool RunCancelBenches(COrrelinView* view, const char* sqliteDsn);
