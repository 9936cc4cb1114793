/*
 * Lets the user create an ODBC user data source from a name, an installed driver and key=value
 * lines. OnOK reads the controls, then checks the name, the driver and the attributes in turn and
 * passes them to CreateUserDataSource, which checks again what it needs and writes through the
 * ODBC installer library. The checking and writing methods return an empty string for success and
 * otherwise a message for the user. The dialog closes with IDOK only when no step reported a
 * problem.
 */
#include "framework/db/newdatasourcedialog.h"

#include "framework/controls/combobox.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/messageservice.h"
#include "framework/db/selectdatasourcedialog.h"

#include <odbcinst.h>
#include <sqlext.h>

#include <QByteArray>
#include <QPlainTextEdit>

namespace {

// The name becomes a section header in odbc.ini, where a square bracket would end or garble it;
// the others are characters ODBC does not allow in a data source name.
const QString kForbidden = QStringLiteral("[]{}(),;?*=!@\\");

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString InstallerError()
{
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
    WORD length = 0;
    // Record 1 is the first error of the latest installer call, so this has to be asked before
    // another installer call is made.
    if (SQLInstallerError(1, &code, message, sizeof message, &length) == SQL_SUCCESS)
        return QString::fromUtf8(message);
    return QString();
}

// Restores the configuration mode on every way out.
class ConfigModeScope final {
public:
    explicit ConfigModeScope(UWORD mode)
    {
        SQLGetConfigMode(&m_old);
        SQLSetConfigMode(mode);
    }
    ~ConfigModeScope() { SQLSetConfigMode(m_old); }
    ConfigModeScope(const ConfigModeScope&) = delete;
    ConfigModeScope& operator=(const ConfigModeScope&) = delete;

private:
    UWORD m_old = ODBC_BOTH_DSN;
};

// Looks among user and system data sources alike and ignores case, so "sales" counts as taken when
// a system source is called "Sales".
bool Listed(const QString& name)
{
    const QStringList all = CSelectDataSourceDialog::DataSources(SQL_FETCH_FIRST_USER)
                            + CSelectDataSourceDialog::DataSources(SQL_FETCH_FIRST_SYSTEM);
    for (const QString& existing : all) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

}  // namespace

CNewDataSourceDialog::CNewDataSourceDialog(QWidget* parent) : CDialog(IDD, parent)
{
    setObjectName(QStringLiteral("NewDataSourceDialog"));
}

CNewDataSourceDialog::~CNewDataSourceDialog() = default;

QStringList CNewDataSourceDialog::InstalledDrivers()
{
    // The driver names come back one after another, each ended by a NUL, with an empty name
    // closing the list. The zero fill and the byte held back from the call keep a terminator at
    // the end of the buffer.
    QByteArray buffer(16384, '\0');
    WORD length = 0;
    if (!SQLGetInstalledDrivers(buffer.data(), static_cast<WORD>(buffer.size() - 1), &length))
        return {};
    QStringList drivers;
    const char* p = buffer.constData();
    const char* end = p + buffer.size();
    while (p < end && *p != '\0') {
        const QByteArray name(p);
        drivers += QString::fromUtf8(name);
        // Steps over the name and its NUL: after a name of 7 bytes the next starts 8 bytes on.
        p += name.size() + 1;
    }
    return drivers;
}

// The first broken rule decides the message. A name of blanks alone is reported as missing, not as
// beginning with a blank.
QString CNewDataSourceDialog::CheckName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name for the data source.");
    if (name.size() > SQL_MAX_DSN_LENGTH)
        return QStringLiteral("A data source name can have at most %1 characters.").arg(SQL_MAX_DSN_LENGTH);
    if (HasControlCharacter(name))
        return QStringLiteral("A data source name cannot contain control characters.");
    for (const QChar c : name) {
        if (kForbidden.contains(c))
            return QStringLiteral("A data source name cannot contain any of the characters %1").arg(kForbidden);
    }
    if (name != name.trimmed())
        return QStringLiteral("A data source name cannot begin or end with a blank.");
    return QString();
}

// On failure `attributes` keeps the lines accepted before the bad one, so use it only when the
// returned string is empty.
QString CNewDataSourceDialog::ParseAttributes(const QString& text, Attributes& attributes)
{
    attributes.clear();
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also takes off a CR left by CR LF line ends, which the control character check
        // below would otherwise refuse.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        // Splits at the first equals sign, so "Options=a=b" gives the key "Options" and the value
        // "a=b". "Options=" is accepted with an empty value; "=a" and a line without the sign are
        // refused.
        const qsizetype equals = line.indexOf(u'=');
        const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1).trimmed();
        // Counts blank lines too, so the number matches the line the user sees in the box.
        const QString where = QStringLiteral("Attribute line %1: ").arg(i + 1);
        if (key.isEmpty())
            return where + QStringLiteral("write it as key=value.");
        if (HasControlCharacter(line) || key.contains(u'[') || key.contains(u']') || key.contains(u';')
            || key.startsWith(u'#'))
            return where + QStringLiteral("the key \"%1\" is not a valid attribute name.").arg(key);
        if (key.compare(QStringLiteral("Driver"), Qt::CaseInsensitive) == 0)
            return where + QStringLiteral("choose the driver from the list above.");
        for (const auto& existing : attributes) {
            if (existing.first.compare(key, Qt::CaseInsensitive) == 0)
                return where + QStringLiteral("the key \"%1\" is given twice.").arg(key);
        }
        attributes.append({key, value});
    }
    return QString();
}

QString CNewDataSourceDialog::CreateUserDataSource(const QString& name, const QString& driver,
                                                   const Attributes& attributes)
{
    const QString problem = CheckName(name);
    if (!problem.isEmpty())
        return problem;
    if (!InstalledDrivers().contains(driver))
        return QStringLiteral("Choose one of the installed drivers.");
    // Writing a data source replaces one of the same name: never do that.
    if (Listed(name))
        return QStringLiteral("A data source named \"%1\" already exists.").arg(name);
    const QByteArray dsn = name.toUtf8();
    {
        // Sends the writes to the user's data sources. The block ends before the final Listed
        // call, so that lookup runs under the restored mode.
        ConfigModeScope mode(ODBC_USER_DSN);
        if (!SQLWriteDSNToIni(dsn.constData(), driver.toUtf8().constData()))
            return QStringLiteral("The data source could not be created. %1").arg(InstallerError()).trimmed();
        for (const auto& [key, value] : attributes) {
            if (!SQLWritePrivateProfileString(dsn.constData(), key.toUtf8().constData(), value.toUtf8().constData(),
                                              "odbc.ini")) {
                // Fetched before the removal, as that is an installer call too and would replace
                // the error. Removing the half-written source lets the user retry under the same
                // name without being told that it exists.
                const QString error = InstallerError();
                SQLRemoveDSNFromIni(dsn.constData());
                return QStringLiteral("The attribute \"%1\" could not be written. %2").arg(key, error).trimmed();
            }
        }
    }
    if (!Listed(name))
        return QStringLiteral("The data source \"%1\" was written but the driver manager does not list it.").arg(name);
    return QString();
}

BOOL CNewDataSourceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* drivers = qobject_cast<CComboBox*>(GetDlgItem(IDC_DRIVER))) {
        drivers->ResetContent();
        for (const QString& driver : InstalledDrivers())
            drivers->AddString(driver);
        // With no driver chosen yet the first one is selected, or none (-1) if the list is empty.
        // A remembered driver that is no longer installed also gives -1, since findText finds
        // nothing.
        drivers->SetCurSel(m_strDriver.isEmpty() ? (drivers->GetCount() > 0 ? 0 : -1)
                                                 : drivers->findText(m_strDriver));
    }
    if (QWidget* attributes = GetDlgItem(IDC_ATTRIBUTES)) {
        if (auto* edit = qobject_cast<QPlainTextEdit*>(attributes))
            edit->setPlaceholderText(QStringLiteral("Database=/path/to/file"));
    }
    return TRUE;
}

void CNewDataSourceDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_NAME, m_strName);
    // Exchanged in the saving direction only; the other way OnInitDialog selects the driver, once
    // it has filled the list.
    if (dx->m_bSaveAndValidate)
        DDX_Text(dx, IDC_DRIVER, m_strDriver);
    DDX_Text(dx, IDC_ATTRIBUTES, m_strAttributes);
}

void CNewDataSourceDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Blanks around a typed name are dropped here, so CheckName's rule about them matters to
    // callers that pass a name directly.
    m_strName = m_strName.trimmed();
    Attributes attributes;
    QString problem = CheckName(m_strName);
    int focus = IDC_NAME;
    if (problem.isEmpty() && m_strDriver.isEmpty()) {
        problem = QStringLiteral("Choose one of the installed drivers.");
        focus = IDC_DRIVER;
    }
    // Each step runs only while `problem` is empty and sets `focus` for its own control, so after
    // a failure the focus goes to the control of the step that failed.
    if (problem.isEmpty()) {
        problem = ParseAttributes(m_strAttributes, attributes);
        focus = IDC_ATTRIBUTES;
    }
    if (problem.isEmpty()) {
        problem = CreateUserDataSource(m_strName, m_strDriver, attributes);
        focus = IDC_NAME;
    }
    if (!problem.isEmpty()) {
        MessageBox(problem, QString(), MB_OK | MB_ICONEXCLAMATION);
        if (QWidget* control = GetDlgItem(focus))
            control->setFocus(Qt::OtherFocusReason);
        return;
    }
    EndDialog(IDOK);
}
