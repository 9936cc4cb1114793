#pragma once

#include <QString>

// The user names and passwords typed in the login dialog, kept in this process's memory for
// its lifetime so that connecting again to the same data source does not ask again. Never
// written anywhere; overwritten when replaced, forgotten and at the program's end.
// Data-source names compare as the driver manager's do (any case).
class CSessionCredentials final {
public:
    CSessionCredentials() = delete;

    static void Remember(const QString& dataSource, const QString& user, const QString& password);
    // False when none is kept for `dataSource`.
    static bool Find(const QString& dataSource, QString* user, QString* password);
    static void Forget(const QString& dataSource);
    static void ForgetAll();
};
