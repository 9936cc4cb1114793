#pragma once

#include <QString>

// A PostgreSQL database of this test's own, copied from the test template (the objects of
// tests/fixtures/pg-setup.sql) and dropped again on destruction, so that a test may write
// and list the catalog without meeting other tests' objects. Use after ORRELIN_REQUIRE_PG().
class PgScratchDatabase final {
public:
    PgScratchDatabase();
    ~PgScratchDatabase();
    PgScratchDatabase(const PgScratchDatabase&) = delete;
    PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;

    // Empty when it could not be made (a test failure is recorded).
    QString Name() const { return m_name; }
    // A DSN-less connection string to it, with the password.
    QString ConnectionString() const;

private:
    QString m_name;
};
