#include "framework/db/dbdiagnostics.h"

#include <sqlext.h>

#include <QStringList>

#include <vector>

namespace {

// "[unixODBC][Driver]text" -> origin "[unixODBC][Driver]", message "text".
void SplitOrigin(const QString& full, QString& origin, QString& message)
{
    qsizetype pos = 0;
    while (pos < full.size() && full.at(pos) == u'[') {
        const qsizetype close = full.indexOf(u']', pos);
        if (close < 0)
            break;
        pos = close + 1;
    }
    origin = full.left(pos);
    message = full.mid(pos).trimmed();
}

QString FallbackText(SQLRETURN retCode)
{
    switch (retCode) {
    case SQL_INVALID_HANDLE:
        return QStringLiteral("Invalid ODBC handle.");
    case SQL_NO_DATA:
        return QStringLiteral("No data found.");
    case SQL_STILL_EXECUTING:
        return QStringLiteral("The ODBC call is still executing.");
    default:
        return QStringLiteral("ODBC call failed (return code %1).").arg(retCode);
    }
}

// Room for a record's whole text. Some drivers (psqlODBC) hand a message longer than the
// caller's buffer out in pieces, each as a record of its own and with no sign of the cut:
// a small buffer would split the text into several records.
constexpr SQLSMALLINT kMessageRoom = 32000;

}  // namespace

CDBException MakeDBException(SQLRETURN retCode, SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList texts;
    QString states;
    if (handle != SQL_NULL_HANDLE) {
        std::vector<SQLCHAR> text(static_cast<size_t>(kMessageRoom), 0);
        for (SQLSMALLINT record = 1;; ++record) {
            SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT textLength = 0;
            text[0] = 0;
            const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(),
                                               kMessageRoom, &textLength);
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
                break;
            // The buffer is NUL-terminated even when the text was cut.
            const QString full = QString::fromUtf8(reinterpret_cast<const char*>(text.data()));
            QString origin;
            QString message;
            SplitOrigin(full, origin, message);
            const QString stateLine = QStringLiteral("State:%1,Native:%2,Origin:%3")
                                          .arg(QString::fromLatin1(reinterpret_cast<const char*>(state)))
                                          .arg(native)
                                          .arg(origin);
            texts << message + u'\n' + stateLine;
            states += stateLine + u'\n';
        }
    }
    if (texts.isEmpty())
        texts << FallbackText(retCode);
    return CDBException(retCode, texts.join(u'\n'), states);
}
