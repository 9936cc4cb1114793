/*
 * Keeps one automation object on the session bus for as long as clients use it. Connect has to
 * succeed before Offer, which exports a BusObject, takes the bus name and starts the timers. Each
 * message reaching the BusObject is answered there from fixed values, while its sender is posted
 * to the service, which records it as a client and watches for its departure. The last departure,
 * the quiet timer and a lost connection all end in Release, which emits the signal once.
 */
#include "framework/ole/oledocumentservice.h"

#include "framework/cmdtarget.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QVariantMap>

namespace {

constexpr int kDefaultQuietMs = 60 * 1000;
// A lost connection is found by polling, so it is noticed up to about a second late.
constexpr int kConnectionCheckMs = 1000;
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

// A bus address value keeps only these bytes as they are; every other is %xx.
QString EscapeAddressValue(const QString& value)
{
    QString escaped;
    for (const char c : value.toUtf8()) {
        // Plain char may be signed; the cast keeps bytes from 0x80 up from turning negative.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '-' || u == '_'
            || u == '/' || u == '.' || u == '\\' || u == '*')
            escaped += QLatin1Char(c);
        else
            escaped += QStringLiteral("%%%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

// Tries the sources in order and returns an empty string when none applies, which makes Connect
// fail. A variable that is set but empty counts as unset.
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
    // Where a desktop session keeps its bus when it does not say so.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return QString();
    const QString socket = runtime + QStringLiteral("/bus");
    // Without this test a missing socket would yield an address that cannot be connected to.
    if (!QFileInfo::exists(socket))
        return QString();
    return QStringLiteral("unix:path=") + EscapeAddressValue(socket);
}

}  // namespace

// The exported object. Called on the connection's own terms (perhaps another thread): it
// only answers from values fixed at construction and hands the sender to the service.
class COleDocumentService::BusObject final : public QDBusVirtualObject {
public:
    // The properties are copied into const members, so a handler on another thread can read them
    // without locking.
    BusObject(COleDocumentService* service, QString interfaceName, QVariantMap properties)
        : m_pService(service), m_strInterface(std::move(interfaceName)), m_properties(std::move(properties))
    {
    }

    QString introspect(const QString& /*path*/) const override
    {
        // Every property is declared as type "s", so the map passed in has to hold strings.
        QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(m_strInterface);
        for (auto it = m_properties.cbegin(); it != m_properties.cend(); ++it)
            xml += QStringLiteral("    <property name=\"%1\" type=\"s\" access=\"read\"/>\n").arg(it.key());
        xml += QStringLiteral("  </interface>\n");
        // The connection adds the standard interfaces (Properties among them) itself.
        return xml;
    }

    // Returning true means the message has been dealt with here; false leaves it to Qt's own
    // handling.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString sender = message.service();
        QPointer<COleDocumentService> service(m_pService);
        // Posted before the message is examined, so introspection and failed calls count as use
        // too. The queued call runs in the service's thread, where its client set and timers live.
        QMetaObject::invokeMethod(
            m_pService, [service, sender] {
                if (service != nullptr)
                    service->OnMessageFrom(sender);
            },
            Qt::QueuedConnection);

        // D-Bus lets a caller leave out the interface, so a bare Introspect has to be recognised
        // by its member name.
        if (message.interface() == kIntrospectableInterface
            || (message.interface().isEmpty() && message.member() == u"Introspect"))
            return false;  // the connection describes the object from introspect()
        if (message.interface() == kPropertiesInterface) {
            connection.send(AnswerProperties(message));
            return true;
        }
        connection.send(message.createErrorReply(
            QDBusError::UnknownMethod, QStringLiteral("The object has no method %1").arg(message.member())));
        return true;
    }

private:
    QDBusMessage AnswerProperties(const QDBusMessage& message) const
    {
        const QList<QVariant> args = message.arguments();
        // value() yields an empty string for a missing argument, and an empty interface name is
        // accepted as meaning this object's own.
        const QString interfaceName = args.value(0).toString();
        if (!interfaceName.isEmpty() && interfaceName != m_strInterface)
            return message.createErrorReply(QDBusError::UnknownInterface,
                                            QStringLiteral("No interface %1").arg(interfaceName));
        // Handled before the property name is read, because GetAll carries no second argument.
        if (message.member() == u"GetAll")
            return message.createReply(QVariant(m_properties));
        const QString name = args.value(1).toString();
        if (!m_properties.contains(name))
            return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property %1").arg(name));
        // Get has to reply with a D-Bus variant; without the QDBusVariant wrapper the value would
        // go out as a plain string.
        if (message.member() == u"Get")
            return message.createReply(QVariant::fromValue(QDBusVariant(m_properties.value(name))));
        // Reached for existing properties; setting an unknown one has already been answered with
        // UnknownProperty.
        if (message.member() == u"Set")
            return message.createErrorReply(QDBusError::PropertyReadOnly,
                                            QStringLiteral("%1 is read-only").arg(name));
        return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No method %1").arg(message.member()));
    }

    COleDocumentService* m_pService;
    const QString m_strInterface;
    const QVariantMap m_properties;
};

COleDocumentService::COleDocumentService(const QString& busName, const QUuid& clsid, const QString& interfaceName,
                                         QObject* parent)
    : QObject(parent), m_strBusName(busName), m_clsid(clsid), m_strInterface(interfaceName)
{
    // The quiet timer fires once, while the connection check repeats until Release stops it.
    m_quietTimer.setSingleShot(true);
    connect(&m_quietTimer, &QTimer::timeout, this, &COleDocumentService::Release);
    connect(&m_connectionCheck, &QTimer::timeout, this, [this] {
        if (!m_connection.isConnected())
            Release();
    });
}

COleDocumentService::~COleDocumentService()
{
    // The name is set just before connecting, so an empty one means there is no connection to take
    // down.
    if (m_strConnectionName.isEmpty())
        return;
    // Withdrawn while the BusObject still exists; m_pObject is destroyed after this body has run.
    if (m_bOffered) {
        m_connection.unregisterObject(ObjectPath());
        m_connection.unregisterService(m_strBusName);
    }
    delete m_pWatcher;
    m_pWatcher = nullptr;
    // QDBusConnection is a shared handle. The watcher's and this member's references are dropped
    // first so that disconnecting can really close the connection.
    m_connection = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_strConnectionName);
}

int COleDocumentService::QuietMilliseconds()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("ORRELIN_AUTOMATION_IDLE_MS", &ok);
    // Text that is no number, zero and negative values give the default: "250" means 250 ms, "0"
    // means 60000 ms.
    return ok && fromEnvironment > 0 ? fromEnvironment : kDefaultQuietMs;
}

QString COleDocumentService::ObjectPath() const
{
    // replace() changes the string in place, hence the copy of the bus name.
    return QLatin1Char('/') + QString(m_strBusName).replace(u'.', u'/');
}

bool COleDocumentService::Connect()
{
    const QString address = SessionBusAddress();
    if (address.isEmpty())
        return false;
    // Qt keeps connections by name and returns the existing one for a name already in use, so each
    // service gets its own: the first ends in -1, the second in -2.
    static int s_nConnections = 0;
    m_strConnectionName = QStringLiteral("orrelin-automation-%1").arg(++s_nConnections);
    m_connection = QDBusConnection::connectToBus(address, m_strConnectionName);
    return m_connection.isConnected();
}

bool COleDocumentService::Offer(CCmdTarget* object)
{
    // Once an offer has succeeded, a further one is refused.
    if (!m_connection.isConnected() || object == nullptr || !object->IsAutomationEnabled() || m_bOffered)
        return false;
    // `object` is read here and not kept; clients see the ids as they were at this moment.
    const QList<QUuid> interfaces = object->GetInterfaceMap();
    QVariantMap properties;
    properties.insert(QStringLiteral("ClassId"), m_clsid.toString(QUuid::WithBraces));
    properties.insert(QStringLiteral("InterfaceId"),
                      interfaces.isEmpty() ? QString() : interfaces.constFirst().toString(QUuid::WithBraces));
    m_pObject = std::make_unique<BusObject>(this, m_strInterface, properties);
    // SingleNode limits the object to this exact path, without any child paths.
    if (!m_connection.registerVirtualObject(ObjectPath(), m_pObject.get(), QDBusConnection::SingleNode))
        return false;

    // Starts with no names to watch; OnMessageFrom adds each client as it first calls.
    m_pWatcher = new QDBusServiceWatcher(QString(), m_connection, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_pWatcher, &QDBusServiceWatcher::serviceUnregistered, this, &COleDocumentService::OnClientGone);

    // The name is requested after the object is in place, so a client that sees the name finds
    // something to call. DontQueueService makes the request fail at once when another process
    // holds the name, instead of waiting for it.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        m_strBusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        // Without the name the exported object is withdrawn again.
        m_connection.unregisterObject(ObjectPath());
        return false;
    }
    m_bOffered = true;
    m_quietTimer.start(QuietMilliseconds());
    m_connectionCheck.start(kConnectionCheckMs);
    return true;
}

void COleDocumentService::OnMessageFrom(const QString& sender)
{
    if (sender.isEmpty() || m_bReleased)
        return;
    // The first message ends the quiet time for good: nothing restarts this timer, and from then
    // on the clients' presence decides.
    m_quietTimer.stop();
    if (m_clients.contains(sender))
        return;
    m_clients.insert(sender);
    m_pWatcher->addWatchedService(sender);
    // A client that left before the watch began would never be seen leaving.
    const QDBusReply<bool> registered = m_connection.interface()->isServiceRegistered(sender);
    // If the query itself fails, the client stays recorded and the watcher is left to report it.
    if (registered.isValid() && !registered.value())
        OnClientGone(sender);
}

void COleDocumentService::OnClientGone(const QString& name)
{
    // A departure can be reported twice, by the watcher and by the check in OnMessageFrom; the
    // second report finds no entry and stops here.
    if (!m_clients.remove(name))
        return;
    m_pWatcher->removeWatchedService(name);
    // Deferred to the event loop so that Released is not emitted from inside the watcher's signal
    // or OnMessageFrom.
    if (m_clients.isEmpty())
        QTimer::singleShot(0, this, &COleDocumentService::Release);
}

void COleDocumentService::Release()
{
    if (m_bReleased)
        return;
    // Set before the signal, so a call arriving while receivers run returns at once. It also makes
    // OnMessageFrom ignore later senders.
    m_bReleased = true;
    m_quietTimer.stop();
    m_connectionCheck.stop();
    emit Released();
}
