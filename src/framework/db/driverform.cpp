/*
 * Turns the tab-separated tables in the resources into forms and picks the one that suits a
 * driver. All reads the tables in name order and hands each text to Parse, which either returns a
 * complete form or throws CResourceException. ForDriver gets the driver's library from
 * CDataSourceStore and takes the first form whose Fits says yes. Nothing is cached: a call of
 * ForDriver or All reads the resources again.
 */
#include "framework/db/driverform.h"

#include "framework/db/datasourcestore.h"
#include "framework/exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFolder = QStringLiteral(":/drivers");

DsnField::Kind KindOf(const QString& text)
{
    using Kind = DsnField::Kind;
    static const QList<QPair<QString, Kind>> kinds = {
        {QStringLiteral("text"), Kind::Text},     {QStringLiteral("path"), Kind::Path},
        {QStringLiteral("host"), Kind::Host},     {QStringLiteral("port"), Kind::Port},
        {QStringLiteral("number"), Kind::Number}, {QStringLiteral("yesno"), Kind::YesNo},
        {QStringLiteral("choice"), Kind::Choice}, {QStringLiteral("password"), Kind::Password},
    };
    for (const auto& [name, kind] : kinds) {
        if (name == text)
            return kind;
    }
    // An unknown kind throws rather than falling back to Text, so a misspelt table fails when it
    // is read.
    throw CResourceException();
}

}  // namespace

CDriverForm CDriverForm::Parse(const QString& text)
{
    CDriverForm form;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // Empty columns are kept by split, so a field line needs all seven tabs even when its last
        // columns are empty; otherwise the size is not 8 and the line is refused.
        const QStringList f = line.split(u'\t');
        const QString& what = f.at(0);
        if (what == u"driver" && f.size() == 2) {
            form.title = f.at(1);
        } else if (what == u"library" && f.size() == 2) {
            form.libraryParts += f.at(1);
        } else if (what == u"name" && f.size() == 2) {
            form.nameParts += f.at(1);
        } else if (what == u"field" && f.size() == 8) {
            DsnField field;
            field.key = f.at(1);
            field.kind = KindOf(f.at(2));
            field.label = f.at(3);
            field.hint = f.at(4);
            field.initial = f.at(5);
            field.driverDefault = f.at(6);
            if (!f.at(7).isEmpty())
                field.choices = f.at(7).split(u'|');
            // Choices must be present for a choice and absent for the other kinds: a port line
            // with "a|b" is refused. The key is looked up before the field is added, so one
            // repeated in another case is refused too.
            if (!CDataSourceStore::CheckKey(field.key).isEmpty() || field.label.isEmpty()
                || (field.kind == DsnField::Kind::Choice) != !field.choices.isEmpty() || form.Field(field.key) != nullptr)
                throw CResourceException();
            form.fields += field;
        } else {
            throw CResourceException();
        }
    }
    if (form.title.isEmpty() || form.fields.isEmpty() || (form.libraryParts.isEmpty() && form.nameParts.isEmpty()))
        throw CResourceException();
    return form;
}

QList<CDriverForm> CDriverForm::All()
{
    QList<CDriverForm> forms;
    const QStringList files = QDir(kFolder).entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(kFolder + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            throw CResourceException();
        forms += Parse(QString::fromUtf8(file.readAll()));
    }
    return forms;
}

const DsnField* CDriverForm::Field(const QString& key) const
{
    for (const DsnField& field : fields) {
        if (field.key.compare(key, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

bool CDriverForm::Fits(const QString& library, const QString& driverName) const
{
    // Only the file name is compared, so a folder's name cannot match: with the part "psqlodbc",
    // "/opt/x/psqlodbcw.so" fits.
    const QString file = QFileInfo(library).fileName();
    for (const QString& part : libraryParts) {
        if (!file.isEmpty() && file.contains(part, Qt::CaseInsensitive))
            return true;
    }
    for (const QString& part : nameParts) {
        if (driverName.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

CDriverForm CDriverForm::ForDriver(const QString& driver)
{
    const QString library = CDataSourceStore::DriverLibrary(driver);
    const QList<CDriverForm> forms = All();
    // The library says what the driver is; a name is only a guess when there is no library.
    for (const CDriverForm& form : forms) {
        if (form.Fits(library, QString()))
            return form;
    }
    // A library that no table fits ends in a form without fields, even if the driver's name would
    // match.
    if (library.isEmpty()) {
        for (const CDriverForm& form : forms) {
            if (form.Fits(QString(), driver))
                return form;
        }
    }
    return CDriverForm();
}
