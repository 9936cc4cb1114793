/*
 * Lists the ODBC data sources in a user list and a system list and hands back the chosen name.
 * FillLists asks DataSources for each kind of name and selects the wanted one. The two lists act
 * as one choice: selecting in one clears the other, and UpdateOk enables OK while something is
 * selected. OnOK then copies the name into m_strDataSource, which also gives the name selected on
 * opening.
 */
#include "framework/db/selectdatasourcedialog.h"

#include "framework/db/newdatasourcedialog.h"

#include <sqlext.h>

#include <QListWidget>
#include <QPushButton>

#include <algorithm>

CSelectDataSourceDialog::CSelectDataSourceDialog(QWidget* parent) : CDialog(IDD, parent)
{
    setObjectName(QStringLiteral("SelectDataSourceDialog"));
    MapCommand(IDC_NEW, [this] { OnNew(); });
}

CSelectDataSourceDialog::~CSelectDataSourceDialog() = default;

QStringList CSelectDataSourceDialog::DataSources(SQLUSMALLINT firstDirection)
{
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return names;
    // The driver manager wants the ODBC version declared before it lists anything on this
    // environment; without it SQLDataSources fails with a sequence error.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_INTEGER);
    SQLUSMALLINT direction = firstDirection;
    for (;;) {
        SQLCHAR name[SQL_MAX_DSN_LENGTH * 8 + 1] = {};
        SQLCHAR description[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength);
        // Running out of names (SQL_NO_DATA) and a real error both end the loop here; the names
        // read so far are still returned.
        if (!SQL_SUCCEEDED(rc))
            break;
        names += QString::fromUtf8(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

QListWidget* CSelectDataSourceDialog::List(int id) const
{
    return qobject_cast<QListWidget*>(GetDlgItem(id));
}

BOOL CSelectDataSourceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int id : {IDC_USER_SOURCES, IDC_SYSTEM_SOURCES}) {
        QListWidget* list = List(id);
        if (list == nullptr)
            continue;
        connect(list, &QListWidget::itemSelectionChanged, this, [this, list] { OnSelectionChanged(list); });
        connect(list, &QListWidget::itemActivated, this, [this] { OnOK(); });
    }
    // Comes after the connections, so selecting the stored name already goes through
    // OnSelectionChanged.
    FillLists(m_strDataSource);
    return TRUE;
}

void CSelectDataSourceDialog::FillLists(const QString& select)
{
    QListWidget* user = List(IDC_USER_SOURCES);
    QListWidget* system = List(IDC_SYSTEM_SOURCES);
    if (user == nullptr || system == nullptr)
        return;
    user->clear();
    system->clear();
    auto fill = [](QListWidget* list, QStringList names) {
        if (list->property("sorted").toBool()) {
            // Names that differ only in case compare equal, and the stable sort leaves them in the
            // driver manager's order.
            std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
        }
        list->addItems(names);
    };
    fill(user, DataSources(SQL_FETCH_FIRST_USER));
    fill(system, DataSources(SQL_FETCH_FIRST_SYSTEM));
    for (QListWidget* list : {user, system}) {
        // The user list is searched first, so a name found in both lists is selected there.
        const QList<QListWidgetItem*> found = list->findItems(select, Qt::MatchExactly);
        if (!select.isEmpty() && !found.isEmpty()) {
            list->setCurrentItem(found.first());
            break;
        }
    }
    UpdateOk();
}

void CSelectDataSourceDialog::OnSelectionChanged(QListWidget* list)
{
    // One choice across both lists.
    if (!list->selectedItems().isEmpty()) {
        QListWidget* other = List(list == List(IDC_USER_SOURCES) ? IDC_SYSTEM_SOURCES : IDC_USER_SOURCES);
        if (other != nullptr) {
            // Without the blocker, clearing the other list would call this handler again for that
            // list.
            const QSignalBlocker blocker(other);
            other->clearSelection();
        }
    }
    UpdateOk();
}

void CSelectDataSourceDialog::UpdateOk()
{
    bool any = false;
    for (int id : {IDC_USER_SOURCES, IDC_SYSTEM_SOURCES}) {
        if (QListWidget* list = List(id))
            any = any || !list->selectedItems().isEmpty();
    }
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(any);
}

// The base OnOK is not called, so no data exchange runs here, and with nothing selected the dialog
// simply stays open.
void CSelectDataSourceDialog::OnOK()
{
    for (int id : {IDC_USER_SOURCES, IDC_SYSTEM_SOURCES}) {
        QListWidget* list = List(id);
        if (list == nullptr || list->selectedItems().isEmpty())
            continue;
        m_strDataSource = list->selectedItems().first()->text();
        EndDialog(IDOK);
        return;
    }
}

void CSelectDataSourceDialog::OnNew()
{
    CNewDataSourceDialog dialog(this);
    if (dialog.DoModal() == IDOK)
        FillLists(dialog.m_strName);
}
