#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One setting a driver reads from a data source, as the form shows it.
struct DsnField {
    enum class Kind { Text, Path, Host, Port, Number, YesNo, Choice, Password };
    QString key;
    Kind kind = Kind::Text;
    QString label;
    QString hint;
    QString initial;       // the value a new data source starts with ("" none)
    QString driverDefault; // what the driver does when the key is absent ("" unknown)
    QStringList choices;   // Kind::Choice
};

// The settings of one driver, read from its table in ":/drivers/" (one table per driver:
// its title, the parts of a library's or driver's name it is recognised by, and its fields
// in the order the form shows them). A driver no table fits gets a form without fields.
class CDriverForm final {
public:
    // The form for a driver of odbcinst.ini (or a library path): recognised by the library
    // its entry loads, else by its name.
    static CDriverForm ForDriver(const QString& driver);
    // Every table in the resources.
    static QList<CDriverForm> All();
    // Reads one table; throws CResourceException when it is malformed.
    static CDriverForm Parse(const QString& text);

    bool IsKnown() const { return !fields.isEmpty(); }
    const DsnField* Field(const QString& key) const;  // any case
    // Whether the library file or driver name is one this table is for.
    bool Fits(const QString& library, const QString& driverName) const;

    QString title;
    QStringList libraryParts;
    QStringList nameParts;
    QList<DsnField> fields;
};
