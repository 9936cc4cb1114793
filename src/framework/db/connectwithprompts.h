#pragma once

#include "framework/db/connectattempt.h"

#include <sql.h>

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The steps of CConnectPrompts around attempts that the caller makes on a worker
// (CConnectAttempt, while its window answers): "Select Data Source" when the string names no
// data source, then attempts, the "Login" dialog (on this thread) each time the credentials
// are missing or refused.
struct ConnectWithPromptsResult {
    // SQL_NO_DATA when the user cancelled a dialog; otherwise the last attempt's.
    SQLRETURN rc = SQL_NO_DATA;
    CConnectAttempt::Outcome outcome = CConnectAttempt::Outcome::None;  // of the last attempt
    QList<CConnectAttempt::Diagnostic> diagnostics;  // of the last attempt; never the password
    QString completed;  // the driver's completed string when connected (may hold the password)
};

// One attempt with `connect`: its result, and the completed string when it connected.
using ConnectAttemptFunction = std::function<CConnectAttempt::Result(const QString& connect, QString& completed)>;

// `prompting` false: no dialog ever shows.
ConnectWithPromptsResult ConnectWithPrompts(QWidget* owner, const QString& connect, bool prompting,
                                            const ConnectAttemptFunction& attempt);
