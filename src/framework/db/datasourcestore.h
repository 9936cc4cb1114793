#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The data sources in the user's and the system's odbc.ini and the drivers of odbcinst.ini,
// read and written only through odbcinst. Every function that changes a file checks what
// it is given first, so that nothing written can add a key or a section of its own: a name,
// key or value that could is refused with a message, and nothing is written. Functions that
// change something return "" when done, else the message that says why not.
class CDataSourceStore final {
public:
    enum class Scope { User, System };
    using Attributes = QList<QPair<QString, QString>>;

    CDataSourceStore() = delete;

    // The file odbcinst reads the scope's data sources from.
    static QString FilePath(Scope scope);
    // Whether this user may change that file (or create it in its folder).
    static bool IsWritable(Scope scope);
    // The message for a change of a system data source this user may not make.
    static QString SystemRightsMessage(const QString& name);

    // The drivers odbcinst knows, in its order.
    static QStringList InstalledDrivers();
    // The keys and values of a driver's odbcinst.ini entry, in file order.
    static Attributes DriverEntry(const QString& driver);
    // The library a driver loads: the entry's Driver value, or `driver` itself when it is a path.
    static QString DriverLibrary(const QString& driver);

    // The data sources of a scope, in the driver manager's (file) order.
    static QStringList DataSources(Scope scope);
    // The scope a data source is found in (the user's first, as the driver manager looks).
    static bool Find(const QString& name, Scope* scope);
    // The data source's Driver value ("" when there is none).
    static QString Driver(Scope scope, const QString& name);
    // Its other keys and values, in file order.
    static Attributes Read(Scope scope, const QString& name);

    // "" when `name` may name a data source, else why not: empty, longer than 32
    // characters, a control character, one of []{}(),;?*=!@\, or a blank at either end.
    static QString CheckName(const QString& name);
    // "" when `key` may be written as a key: letters, digits, '_', '-' and '.' only.
    static QString CheckKey(const QString& key);
    // "" when `value` reads back as written: no line break or other control character and
    // no blank at either end (which the file's reader drops).
    static QString CheckValue(const QString& key, const QString& value);

    // A new data source of `driver` in `scope` with the attributes in order; never replaces
    // one of the same name in either scope.
    static QString Create(Scope scope, const QString& name, const QString& driver, const Attributes& attributes);
    // Brings the data source from `before` to `after`: keys whose value changed or that are
    // new are written, keys that `after` lacks are removed, the others are left as they are
    // (their place in the file too). `driver` empty keeps the driver.
    static QString Update(Scope scope, const QString& name, const QString& driver, const Attributes& before,
                          const Attributes& after);
    static QString Remove(Scope scope, const QString& name);
};
