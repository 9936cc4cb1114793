#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <memory>

class CCmdTarget;
class QDBusServiceWatcher;

// One automation object on the session bus: the bus name (the class's ProgID) and the
// object at the path made from it ("/Orrelin/Document" for "Orrelin.Document"). The object
// offers no methods of its own: its interface (`interfaceName`) has two read-only
// properties, ClassId and InterfaceId, holding the class id and the first interface id of
// the object's interface map, each in braces.
//
// The name is taken before the object behind it exists: the first call of a client asks
// for it (Wanted), and every call waits for Serve (answered from the object) or Refuse
// (an error); once served, calls are answered at once.
//
// It remembers every client that sent the object a message and emits Released once the
// last of them has left the bus, or when no client has called within the quiet time
// (ORRELIN_AUTOMATION_IDLE_MS milliseconds, one minute when unset), or when the bus
// connection is lost.
class COleDocumentService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COleDocumentService)
public:
    COleDocumentService(const QString& busName, const QUuid& clsid, const QString& interfaceName,
                        QObject* parent = nullptr);
    ~COleDocumentService() override;

    // Connects to the session bus (the one that started the program, else
    // $DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus);
    // false when there is none.
    bool Connect();
    // Exports the object and takes the bus name; false when the name cannot be had.
    bool Offer();
    // The object has been made: the waiting calls are answered from it, and every later
    // call at once. An object that is not automation-enabled is refused.
    void Serve(CCmdTarget* object);
    // The object could not be made: the waiting calls get an error and the service is
    // released.
    void Refuse();

    QString ObjectPath() const;
    const QString& InterfaceName() const { return m_strInterface; }
    // The quiet time before a service nobody called ends.
    static int QuietMilliseconds();

signals:
    // Once, on the first call of a client: the object is wanted now.
    void Wanted();
    void Released();

private:
    class BusObject;
    void OnMessageFrom(const QString& sender);
    void OnClientGone(const QString& name);
    void Release();

    QString m_strBusName;
    QUuid m_clsid;
    QString m_strInterface;
    QString m_strConnectionName;
    QDBusConnection m_connection{QString()};
    std::unique_ptr<BusObject> m_pObject;
    QDBusServiceWatcher* m_pWatcher = nullptr;
    QSet<QString> m_clients;
    QTimer m_quietTimer;
    QTimer m_connectionCheck;
    bool m_bOffered = false;
    bool m_bWanted = false;
    bool m_bReleased = false;

    friend class BusObject;
};
