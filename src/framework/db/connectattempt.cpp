#include "framework/db/connectattempt.h"

#include "framework/db/odbcprompt.h"

#include <QByteArray>
#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Room for a record's whole text: psqlODBC hands a message longer than the buffer out in
// pieces, each as a record of its own.
constexpr SQLSMALLINT kMessageRoom = 32000;
// A completed connection string; the driver manager's own limit is far below this.
constexpr SQLSMALLINT kCompletedRoom = 8192;
const QString kHidden = QStringLiteral("********");

void WipeBytes(char* data, size_t size)
{
    volatile char* p = data;
    for (size_t i = 0; i < size; ++i)
        p[i] = '\0';
}

void WipeText(QString& text)
{
    text.fill(u'\0');
    text.clear();
}

void CloseHandles(SQLHENV& henv, SQLHDBC& hdbc, bool connected)
{
    if (hdbc != SQL_NULL_HDBC) {
        if (connected)
            SQLDisconnect(hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, hdbc);
        hdbc = SQL_NULL_HDBC;
    }
    if (henv != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, henv);
        henv = SQL_NULL_HENV;
    }
}

QList<CConnectAttempt::Diagnostic> ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<CConnectAttempt::Diagnostic> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    std::vector<SQLCHAR> text(static_cast<size_t>(kMessageRoom), 0);
    for (SQLSMALLINT record = 1; record > 0; ++record) {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        text[0] = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, record, state, &native, text.data(), kMessageRoom,
                                           &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
            break;
        CConnectAttempt::Diagnostic d;
        d.state = QString::fromLatin1(reinterpret_cast<const char*>(state));
        d.native = static_cast<int>(native);
        d.text = QString::fromUtf8(reinterpret_cast<const char*>(text.data()));
        records.append(d);
    }
    return records;
}

QString InfoText(SQLHDBC hdbc, SQLUSMALLINT type)
{
    char value[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, type, value, sizeof value, &length)))
        return QString();
    return QString::fromUtf8(value);
}

// The threads of every attempt, abandoned ones included; joined at the latest when the
// program ends, so that no driver call outlives the process's tidying up.
class WorkerThreads final {
public:
    ~WorkerThreads() { JoinAll(); }

    void Add(std::thread thread, std::shared_ptr<std::atomic<bool>> done)
    {
        Reap();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_threads.push_back({std::move(thread), std::move(done)});
    }

    void JoinAll()
    {
        std::list<Entry> all;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            all.swap(m_threads);
        }
        for (Entry& e : all)
            e.thread.join();
    }

    int Working()
    {
        Reap();
        const std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_threads.size());
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Joins the threads that have finished (their join returns at once).
    void Reap()
    {
        std::list<Entry> finished;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_threads.begin(); it != m_threads.end();) {
                auto next = std::next(it);
                if (it->done->load())
                    finished.splice(finished.end(), m_threads, it);
                it = next;
            }
        }
        for (Entry& e : finished)
            e.thread.join();
    }

    std::mutex m_mutex;
    std::list<Entry> m_threads;
};

WorkerThreads& Workers()
{
    static WorkerThreads workers;
    return workers;
}

}  // namespace

// What the window's thread and the driver's thread share for one Start. The handles belong
// here while the call goes on; whoever holds the last reference frees what is left.
struct CConnectAttempt::Shared {
    Shared() : doneFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Shared()
    {
        CloseHandles(henv, hdbc, connected);
        if (doneFd >= 0)
            close(doneFd);
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    void Signal() const
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(doneFd, &one, sizeof one);
    }
    void Clear() const
    {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(doneFd, &count, sizeof count);
    }

    // The worker's end is told to the window's thread through a descriptor its event loop
    // watches: an ordering the thread checkers see, unlike one made inside Qt's event queue.
    int doneFd;
    std::mutex mutex;
    bool abandoned = false;   // the window's side has let go: the worker tidies up alone
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    bool connected = false;
    Result result;
    QString completed;
};

CConnectAttempt::CConnectAttempt(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("connectAttempt"));
}

CConnectAttempt::~CConnectAttempt()
{
    Abandon();
    ReleaseHandles();
}

void CConnectAttempt::Abandon()
{
    StopWatching();
    if (m_pShared) {
        const std::lock_guard<std::mutex> lock(m_pShared->mutex);
        m_pShared->abandoned = true;
    }
    m_pShared.reset();
}

void CConnectAttempt::StopWatching()
{
    if (m_pNotifier != nullptr) {
        m_pNotifier->setEnabled(false);
        m_pNotifier->deleteLater();  // it may be the sender of the signal being handled
        m_pNotifier = nullptr;
    }
}

void CConnectAttempt::OnWorkerDone()
{
    if (!m_pShared)
        return;
    const std::shared_ptr<Shared> shared = std::move(m_pShared);
    shared->Clear();
    StopWatching();
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        m_henv = std::exchange(shared->henv, SQLHENV{});
        m_hdbc = std::exchange(shared->hdbc, SQLHDBC{});
        m_bConnected = std::exchange(shared->connected, false);
        m_result = std::move(shared->result);
        m_strCompleted = std::move(shared->completed);
    }
    emit finished();
}

bool CConnectAttempt::IsRunning() const
{
    return m_pShared != nullptr;
}

bool CConnectAttempt::Start(const QString& connect, int loginTimeoutSeconds)
{
    if (IsRunning())
        return false;
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
    Result failed;
    failed.outcome = Outcome::Failed;
    failed.rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &henv);
    if (SQL_SUCCEEDED(failed.rc))
        failed.rc = SQLSetEnvAttr(henv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (SQL_SUCCEEDED(failed.rc))
        failed.rc = SQLAllocHandle(SQL_HANDLE_DBC, henv, &hdbc);
    if (SQL_SUCCEEDED(failed.rc) && loginTimeoutSeconds > 0)
        failed.rc = SQLSetConnectAttr(hdbc, SQL_ATTR_LOGIN_TIMEOUT,
                                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    if (!SQL_SUCCEEDED(failed.rc)) {
        failed.diagnostics = hdbc != SQL_NULL_HDBC ? ReadDiagnostics(SQL_HANDLE_DBC, hdbc)
                                                   : ReadDiagnostics(SQL_HANDLE_ENV, henv);
        if (failed.rc != SQL_INVALID_HANDLE && failed.rc != SQL_ERROR)
            failed.rc = SQL_ERROR;
        CloseHandles(henv, hdbc, false);
        ReleaseHandles();
        ++m_nGeneration;
        Finish(failed);
        return true;
    }
    return Start(connect, henv, hdbc);
}

bool CConnectAttempt::Start(const QString& connect, SQLHENV henv, SQLHDBC hdbc)
{
    if (IsRunning())
        return false;
    ReleaseHandles();
    m_result = Result();
    ++m_nGeneration;

    auto shared = std::make_shared<Shared>();
    shared->henv = henv;
    shared->hdbc = hdbc;
    if (shared->doneFd < 0) {
        shared.reset();  // closes the handles
        Result failed;
        failed.outcome = Outcome::Failed;
        failed.rc = SQL_ERROR;
        Finish(failed);
        return true;
    }
    m_pShared = shared;
    m_pNotifier = new QSocketNotifier(shared->doneFd, QSocketNotifier::Read, this);
    QObject::connect(m_pNotifier, &QSocketNotifier::activated, this, &CConnectAttempt::OnWorkerDone);

    // The worker's own copy, overwritten once the driver has read it.
    QByteArray utf8 = connect.toUtf8();
    std::string input(utf8.constData(), static_cast<size_t>(utf8.size()));
    WipeBytes(utf8.data(), static_cast<size_t>(utf8.size()));
    QString hideFrom = connect;  // only its password is used, to hide it from the texts

    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([shared, done, input = std::move(input), hideFrom = std::move(hideFrom)]() mutable {
        std::vector<char> out(static_cast<size_t>(kCompletedRoom), '\0');
        SQLSMALLINT outLength = 0;
        Result r;
        r.rc = SQLDriverConnect(shared->hdbc, nullptr,
                                reinterpret_cast<SQLCHAR*>(input.data()), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(out.data()), kCompletedRoom, &outLength,
                                SQL_DRIVER_NOPROMPT);
        WipeBytes(input.data(), input.size());
        const bool connected = SQL_SUCCEEDED(r.rc);
        r.outcome = connected ? Outcome::Connected : Outcome::Failed;
        r.diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, shared->hdbc);
        for (Diagnostic& d : r.diagnostics) {
            if (!connected && !r.credentialsRefused && IsCredentialRecord(d.state, d.text)) {
                r.credentialsRefused = true;
                r.credentialsText = HidePassword(d.text, hideFrom);
            }
            d.text = HidePassword(d.text, hideFrom);
        }
        if (connected) {
            r.dbmsName = HidePassword(InfoText(shared->hdbc, SQL_DBMS_NAME), hideFrom);
            r.dbmsVersion = HidePassword(InfoText(shared->hdbc, SQL_DBMS_VER), hideFrom);
        }
        QString completed = connected ? QString::fromUtf8(out.data()) : QString();
        WipeBytes(out.data(), out.size());
        WipeText(hideFrom);

        SQLHENV henvLeft = SQL_NULL_HENV;
        SQLHDBC hdbcLeft = SQL_NULL_HDBC;
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->abandoned) {
                // Nobody waits for this any more: the handles are this thread's to close.
                henvLeft = std::exchange(shared->henv, SQLHENV{});
                hdbcLeft = std::exchange(shared->hdbc, SQLHDBC{});
            } else {
                shared->connected = connected;
                shared->result = std::move(r);
                shared->completed = std::move(completed);
                // Said while the window's side cannot let go; it reads the result under the
                // same lock, or lets go and leaves the handles to the last reference.
                shared->Signal();
            }
        }
        WipeText(completed);
        CloseHandles(henvLeft, hdbcLeft, connected);
        done->store(true);
    });
    Workers().Add(std::move(worker), std::move(done));
    return true;
}

void CConnectAttempt::Cancel()
{
    if (!IsRunning())
        return;
    Abandon();
    ++m_nGeneration;
    Result cancelled;
    cancelled.outcome = Outcome::Cancelled;
    cancelled.rc = SQL_NO_DATA;
    Finish(cancelled);
}

void CConnectAttempt::Finish(Result result)
{
    m_result = std::move(result);
    // From the event loop, as after a driver's call, so that callers see one order of events.
    // A Start in between gives a new result whose own `finished` is the one that counts.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_nGeneration] {
            if (generation == m_nGeneration)
                emit finished();
        },
        Qt::QueuedConnection);
}

void CConnectAttempt::ReleaseHandles()
{
    CloseHandles(m_henv, m_hdbc, m_bConnected);
    m_bConnected = false;
    WipeText(m_strCompleted);
}

bool CConnectAttempt::TakeHandles(SQLHENV* henv, SQLHDBC* hdbc)
{
    if (IsRunning() || m_hdbc == SQL_NULL_HDBC)
        return false;
    *henv = std::exchange(m_henv, SQLHENV{});
    *hdbc = std::exchange(m_hdbc, SQLHDBC{});
    m_bConnected = false;
    return true;
}

QString CConnectAttempt::TakeCompletedConnectString()
{
    return std::exchange(m_strCompleted, QString());
}

void CConnectAttempt::WaitForAbandoned()
{
    Workers().JoinAll();
}

int CConnectAttempt::WorkingThreads()
{
    return Workers().Working();
}

QString CConnectAttempt::HidePassword(const QString& text, const QString& connect)
{
    QString hidden = text;
    for (const char* key : {"PWD", "Password"}) {
        const QString password = OdbcConnectString::Value(connect, QString::fromLatin1(key));
        if (!password.isEmpty())
            hidden.replace(password, kHidden);
    }
    return hidden;
}
