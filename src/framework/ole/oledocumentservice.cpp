/*
 * Puts one object on the session bus under a well-known name before anything exists behind it, and
 * reports when it is wanted and when it can go. Connect and then Offer have to succeed first;
 * Wanted is to be followed by Serve or Refuse. Bus calls enter BusObject, perhaps on another
 * thread, which answers or keeps them under its mutex and posts the sender to the service. The
 * service tracks clients and timers in its own thread, and each way of ending goes through
 * Release, which emits Released once.
 */
#include "framework/ole/oledocumentservice.h"

#include "framework/cmdtarget.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QVariantMap>

#include <sys/stat.h>

namespace {

constexpr int kDefaultQuietMs = 60 * 1000;
// The connection is polled for loss, so a lost bus is noticed about a second later at most.
constexpr int kConnectionCheckMs = 1000;
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

// The standard interfaces every object has (Peer is answered by the bus library itself).
constexpr char kStandardInterfacesXml[] = R"(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Peer">
    <method name="Ping"/>
    <method name="GetMachineId">
      <arg name="machine_uuid" type="s" direction="out"/>
    </method>
  </interface>
)";

// A bus address value keeps only [-0-9A-Za-z_/.\*] as they are; every other byte is %xx.
QString EscapeAddressValue(const QByteArray& value)
{
    // Qt leaves letters, digits and "-._~" alone by default. The first argument also spares "/",
    // "\" and "*", the second forces "~" to be encoded: "/tmp/a b~/bus" becomes
    // "/tmp/a%20b%7E/bus".
    return QString::fromLatin1(value.toPercentEncoding("/\\*", "~"));
}

// Tries the sources in order of preference; an empty result means no bus was found, and Connect
// then fails without trying to connect.
QString SessionBusAddress()
{
    // Started by the session bus itself for a client: that bus.
    if (qEnvironmentVariable("DBUS_STARTER_BUS_TYPE") == u"session") {
        const QString starter = qEnvironmentVariable("DBUS_STARTER_ADDRESS");
        if (!starter.isEmpty())
            return starter;
    }
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // Where a desktop session keeps its bus when it does not say so; the folder's name
    // as the system gives it, whatever its encoding.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    const QByteArray socket = runtime + "/bus";
    struct stat info {};
    // Only an existing socket counts: a missing entry or an ordinary file named "bus" gives no
    // address.
    if (::stat(socket.constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return QString();
    return QStringLiteral("unix:path=") + EscapeAddressValue(socket);
}

}  // namespace

// The exported object. Called on the connection's own terms (perhaps another thread): it
// answers from values fixed when it is served, keeps the calls that come before, and
// hands every sender to the service.
class COleDocumentService::BusObject final : public QDBusVirtualObject {
public:
    BusObject(COleDocumentService* service, QString interfaceName)
        : m_pService(service), m_strInterface(std::move(interfaceName))
    {
    }

    QString introspect(const QString& /*path*/) const override { return OwnInterfaceXml(); }

    // Returns true on every path, also for a call that is only kept: the message counts as
    // handled, and its reply may be sent later.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString sender = message.service();
        QPointer<COleDocumentService> service(m_pService);
        // Queued, so the client bookkeeping and Wanted run in the service's thread and not inside
        // this call. It is posted before the reply check, so a sender that wants no reply still
        // counts as a client.
        QMetaObject::invokeMethod(
            m_pService, [service, sender] {
                if (service != nullptr)
                    service->OnMessageFrom(sender);
            },
            Qt::QueuedConnection);
        if (!message.isReplyRequired())
            return true;

        QMutexLocker lock(&m_mutex);
        // State and list are checked under one lock. If Serve gets in first, this call sees the
        // new state and is answered below; if not, it is in the list that Serve empties. No call
        // falls between the two.
        if (m_state == State::waiting) {
            m_waiting.append(message);
            return true;
        }
        const QDBusMessage answer = Answer(message);
        // The answer is complete, so the lock is not held while sending.
        lock.unlock();
        connection.send(answer);
        return true;
    }

    // Answers the calls kept so far from `properties`, and every later one at once.
    void Serve(const QDBusConnection& connection, const QVariantMap& properties)
    {
        QMutexLocker lock(&m_mutex);
        m_properties = properties;
        // Properties and state are both set before AnswerWaiting, because Answer reads them for
        // the kept calls.
        m_state = State::serving;
        AnswerWaiting(connection, lock);
    }

    void Refuse(const QDBusConnection& connection)
    {
        QMutexLocker lock(&m_mutex);
        m_state = State::refused;
        AnswerWaiting(connection, lock);
    }

private:
    // Starts as waiting and moves to serving or refused; nothing sets it back to waiting.
    enum class State { waiting, serving, refused };

    // Takes over the caller's lock and releases it: the answers are built and the list emptied
    // under the lock, then sent without it. The state must have left waiting by now, or new calls
    // would go on being kept.
    void AnswerWaiting(const QDBusConnection& connection, QMutexLocker<QMutex>& lock)
    {
        QList<QDBusMessage> answers;
        for (const QDBusMessage& message : std::as_const(m_waiting))
            answers.append(Answer(message));
        m_waiting.clear();
        lock.unlock();
        for (const QDBusMessage& answer : std::as_const(answers))
            connection.send(answer);
    }

    // Shared by introspect and Answer, so both describe the same two properties; these names must
    // match the keys that COleDocumentService::Serve inserts.
    QString OwnInterfaceXml() const
    {
        QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(m_strInterface);
        for (const char* name : {"ClassId", "InterfaceId"})
            xml += QStringLiteral("    <property name=\"%1\" type=\"s\" access=\"read\"/>\n").arg(QLatin1String(name));
        xml += QStringLiteral("  </interface>\n");
        return xml;
    }

    // Called with the lock held.
    QDBusMessage Answer(const QDBusMessage& message) const
    {
        // Comes first, so after a refusal even Introspect and property calls get this error.
        if (m_state == State::refused)
            return message.createErrorReply(QDBusError::Failed,
                                            QStringLiteral("The document could not be made"));
        // D-Bus lets a call leave out its interface. Here only Introspect is accepted that way; a
        // Get without an interface ends in UnknownMethod.
        if (message.interface() == kIntrospectableInterface
            || (message.interface().isEmpty() && message.member() == u"Introspect")) {
            if (message.member() != u"Introspect")
                return UnknownMethod(message);
            return message.createReply(
                QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                               "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n")
                + OwnInterfaceXml() + QLatin1String(kStandardInterfacesXml) + QStringLiteral("</node>\n"));
        }
        if (message.interface() == kPropertiesInterface)
            return AnswerProperties(message);
        return UnknownMethod(message);
    }

    static QDBusMessage UnknownMethod(const QDBusMessage& message)
    {
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("The object has no method %1").arg(message.member()));
    }

    QDBusMessage AnswerProperties(const QDBusMessage& message) const
    {
        const QList<QVariant> args = message.arguments();
        // value() gives an invalid QVariant for a missing argument, which turns into an empty
        // string. An empty interface name is accepted as meaning this object's own interface.
        const QString interfaceName = args.value(0).toString();
        if (!interfaceName.isEmpty() && interfaceName != m_strInterface)
            return message.createErrorReply(QDBusError::UnknownInterface,
                                            QStringLiteral("No interface %1").arg(interfaceName));
        if (message.member() == u"GetAll")
            return message.createReply(QVariant(m_properties));
        const QString name = args.value(1).toString();
        // Tested before Get and Set are told apart, so either one gets UnknownProperty for a name
        // not in the map, including a missing name.
        if (!m_properties.contains(name))
            return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1").arg(name));
        // The QDBusVariant wrapper makes the reply a D-Bus variant ("v"), as the interface
        // description promises; a bare QString would go out as "s".
        if (message.member() == u"Get")
            return message.createReply(QVariant::fromValue(QDBusVariant(m_properties.value(name))));
        if (message.member() == u"Set")
            return message.createErrorReply(QDBusError::PropertyReadOnly,
                                            QStringLiteral("%1 is read-only").arg(name));
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(message.member()));
    }

    COleDocumentService* m_pService;
    const QString m_strInterface;
    // Guards m_state, m_properties and m_waiting. The service pointer and interface name are set
    // in the constructor and not changed afterwards, so they are read without it.
    mutable QMutex m_mutex;
    State m_state = State::waiting;
    QVariantMap m_properties;
    QList<QDBusMessage> m_waiting;
};

COleDocumentService::COleDocumentService(const QString& busName, const QUuid& clsid, const QString& interfaceName,
                                         QObject* parent)
    : QObject(parent), m_strBusName(busName), m_clsid(clsid), m_strInterface(interfaceName)
{
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &COleDocumentService::Release);
    connect(&m_connectionCheck, &QTimer::timeout, this, [this] {
        if (!m_connection.isConnected())
            Release();
    });
}

COleDocumentService::~COleDocumentService()
{
    // Connect never got as far as naming a connection, so there is nothing to undo.
    if (m_strConnectionName.isEmpty())
        return;
    if (m_bOffered) {
        m_connection.unregisterObject(ObjectPath());
        m_connection.unregisterService(m_strBusName);
    }
    // The watcher and m_connection each hold a reference to the connection, and Qt closes it only
    // when the last one is gone. Both are dropped before the disconnect.
    delete m_pWatcher;
    m_pWatcher = nullptr;
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_strConnectionName);
}

int COleDocumentService::QuietMilliseconds()
{
    // Only a positive whole number is taken: "500" gives 500, while unset, "0", "-5" or "abc" give
    // 60 * 1000 = 60000.
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("ORRELIN_AUTOMATION_IDLE_MS", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : kDefaultQuietMs;
}

QString COleDocumentService::ObjectPath() const
{
    // replace() changes the string in place, so it works on a copy and the bus name stays intact.
    return QLatin1Char('/') + QString(m_strBusName).replace(u'.', u'/');
}

bool COleDocumentService::Connect()
{
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return false;
    // Qt looks connections up by name and would return an existing one for a name in use; the
    // counter gives each service its own.
    static int s_nConnections = 0;
    m_strConnectionName = QStringLiteral("orrelin-automation-%1").arg(++s_nConnections);
    m_connection = QDBusConnection::connectToBus(address, m_strConnectionName);
    return m_connection.isConnected();
}

// The object and the watcher are set up before the name is taken: a client may call as soon as the
// name appears, and OnMessageFrom uses the watcher.
bool COleDocumentService::Offer()
{
    if (!m_connection.isConnected() || m_bOffered)
        return false;
    m_pObject = std::make_unique<BusObject>(this, m_strInterface);
    if (!m_connection.registerVirtualObject(ObjectPath(), m_pObject.get(), QDBusConnection::SingleNode))
        return false;

    m_pWatcher = new QDBusServiceWatcher(QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &COleDocumentService::OnClientGone);

    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        m_strBusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // With DontQueueService, a name that is already owned fails here at once instead of waiting
    // for its owner to leave. The object is withdrawn again, and neither timer starts.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        m_connection.unregisterObject(ObjectPath());
        return false;
    }
    m_bOffered = true;
    m_quietTimer.start(QuietMilliseconds());
    m_connectionCheck.start(kConnectionCheckMs);
    return true;
}

// Reads what it needs from `object` and keeps only the resulting strings, not the pointer. Does
// nothing before Offer has made the bus object.
void COleDocumentService::Serve(CCmdTarget* object)
{
    if (m_pObject == nullptr)
        return;
    if (object == nullptr || !object->IsAutomationEnabled()) {
        Refuse();
        return;
    }
    const QList<QUuid> interfaces = object->GetInterfaceMap();
    QVariantMap properties;
    properties.insert(QStringLiteral("ClassId"), m_clsid.toString(QUuid::WithBraces));
    // An empty interface map still serves, with an empty InterfaceId.
    properties.insert(QStringLiteral("InterfaceId"),
                      interfaces.isEmpty() ? QString() : interfaces.constFirst().toString(QUuid::WithBraces));
    m_pObject->Serve(m_connection, properties);
}

void COleDocumentService::Refuse()
{
    if (m_pObject != nullptr)
        m_pObject->Refuse(m_connection);
    // After the replies, so the errors are sent before anything reacts to Released.
    Release();
}

void COleDocumentService::OnMessageFrom(const QString& sender)
{
    if (m_bReleased)
        return;
    // The first message ends the quiet time for good; from then on the service lasts until its
    // clients leave, the connection is lost or it is refused.
    m_quietTimer.stop();
    if (!sender.isEmpty() && !m_clients.contains(sender)) {
        m_clients.insert(sender);
        m_pWatcher->addWatchedService(sender);
        // A client that left before the watch began would never be seen leaving.
        const QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(sender);
        if (registered.isValid() && !registered.value())
            OnClientGone(sender);
    }
    // Last: making the object may take long (and ask the user), the client is watched by then.
    if (!m_bWanted) {
        // Set before the signal: if a slot runs an event loop, further messages handled there do
        // not emit Wanted again.
        m_bWanted = true;
        emit Wanted();
    }
}

void COleDocumentService::OnClientGone(const QString& name)
{
    // The watcher and the check in OnMessageFrom can both report the same departure; the second
    // finds the name already removed and stops here.
    if (!m_clients.remove(name))
        return;
    m_pWatcher->removeWatchedService(name);
    // With clients ":1.5" and ":1.7", the first to leave changes nothing and the second brings the
    // release. It waits for the event loop because OnMessageFrom may be the caller and still has
    // to emit Wanted.
    if (m_clients.isEmpty())
        QTimer::singleShot(0, this, &COleDocumentService::Release);
}

// Several causes can lead here, and the flag lets only the first emit Released. The name and the
// object stay on the bus until the destructor withdraws them.
void COleDocumentService::Release()
{
    if (m_bReleased)
        return;
    m_bReleased = true;
    m_quietTimer.stop();
    m_connectionCheck.stop();
    emit Released();
}
