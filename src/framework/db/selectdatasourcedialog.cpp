/*
 * Shows the user and system data sources in two lists that act as one choice, and hands the chosen
 * name back in m_strDataSource. The button handlers ask Selected for the name and scope, and leave
 * listing and removal to CDataSourceStore. FillLists rebuilds both lists after a change, and
 * UpdateButtons then sets the buttons from the selection and the state of the connection test. The
 * test reports later through its Finished signal, so the dialog stays usable meanwhile; leaving by
 * OK, Cancel or New stops it first.
 */
#include "framework/db/selectdatasourcedialog.h"

#include "common/guarded.h"
#include "framework/db/datasourceformdialog.h"
#include "framework/db/odbcprompt.h"
#include "framework/db/sessioncredentials.h"
#include "framework/messageservice.h"

#include <sqlext.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

CSelectDataSourceDialog::CSelectDataSourceDialog(QWidget* parent) : CDialog(IDD, parent)
{
    setObjectName(QStringLiteral("SelectDataSourceDialog"));
    MapCommand(IDC_NEW, [this] { OnNew(); });
    MapCommand(IDC_CONFIGURE, [this] { OnConfigure(); });
    MapCommand(IDC_REMOVE, [this] { OnRemove(); });
    MapCommand(IDC_TEST, [this] { OnTest(); });
    // OnTest leaves the Test button disabled while the test runs, so its state has to be worked
    // out again here.
    connect(&m_test, &CConnectionTest::Finished, this, [this](const QString& outcome, bool) {
        Guarded(kUnhandledError, [&] {
            ShowOutcome(outcome);
            UpdateButtons();
        });
    });
}

CSelectDataSourceDialog::~CSelectDataSourceDialog() = default;

// A direction other than SQL_FETCH_FIRST_SYSTEM gives the user's data sources.
QStringList CSelectDataSourceDialog::DataSources(SQLUSMALLINT firstDirection)
{
    return CDataSourceStore::DataSources(firstDirection == SQL_FETCH_FIRST_SYSTEM ? CDataSourceStore::Scope::System
                                                                                  : CDataSourceStore::Scope::User);
}

// Null when the control is missing or is not a list, so callers check before use.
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
    if (auto* outcome = qobject_cast<QLabel*>(GetDlgItem(IDC_OUTCOME)))
        outcome->setWordWrap(true);
    // The lists are filled after the signals are connected, so that this first selection goes
    // through OnSelectionChanged too. A name put in m_strDataSource before the dialog opens comes
    // up selected.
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
        // Only a list with the "sorted" property is sorted, ignoring case: "beta", "Alpha" becomes
        // "Alpha", "beta". Names that differ only in case keep the order they came in.
        if (list->property("sorted").toBool()) {
            std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
        }
        list->addItems(names);
    };
    fill(user, DataSources(SQL_FETCH_FIRST_USER));
    fill(system, DataSources(SQL_FETCH_FIRST_SYSTEM));
    // The user list is searched first and the loop stops at the first hit, so a name present in
    // both lists is selected as the user's.
    for (QListWidget* list : {user, system}) {
        const QList<QListWidgetItem*> found = list->findItems(select, Qt::MatchExactly);
        if (!select.isEmpty() && !found.isEmpty()) {
            list->setCurrentItem(found.first());
            break;
        }
    }
    UpdateButtons();
}

void CSelectDataSourceDialog::OnSelectionChanged(QListWidget* list)
{
    // One choice across both lists.
    if (!list->selectedItems().isEmpty()) {
        QListWidget* other = List(list == List(IDC_USER_SOURCES) ? IDC_SYSTEM_SOURCES : IDC_USER_SOURCES);
        if (other != nullptr) {
            // Clearing the other list would emit its own itemSelectionChanged and call this method
            // again from within; the one UpdateButtons below is enough.
            const QSignalBlocker blocker(other);
            other->clearSelection();
        }
    }
    UpdateButtons();
}

// Relies on OnSelectionChanged to keep a selection in at most one list; otherwise the user list
// would win. When the result is false, `name` and `scope` are not written.
bool CSelectDataSourceDialog::Selected(QString* name, CDataSourceStore::Scope* scope) const
{
    for (int id : {IDC_USER_SOURCES, IDC_SYSTEM_SOURCES}) {
        QListWidget* list = List(id);
        if (list == nullptr || list->selectedItems().isEmpty())
            continue;
        *name = list->selectedItems().first()->text();
        *scope = id == IDC_USER_SOURCES ? CDataSourceStore::Scope::User : CDataSourceStore::Scope::System;
        return true;
    }
    return false;
}

void CSelectDataSourceDialog::UpdateButtons()
{
    QString name;
    CDataSourceStore::Scope scope = CDataSourceStore::Scope::User;
    const bool any = Selected(&name, &scope);
    for (int id : {int(IDOK), IDC_CONFIGURE, IDC_REMOVE}) {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(any);
    }
    // Test needs a selection and no test under way; the other buttons do not wait for a running
    // test.
    if (QWidget* test = GetDlgItem(IDC_TEST))
        test->setEnabled(any && !m_test.IsRunning());
}

void CSelectDataSourceDialog::ShowOutcome(const QString& text)
{
    SetDlgItemText(IDC_OUTCOME, text);
}

void CSelectDataSourceDialog::OnOK()
{
    QString name;
    CDataSourceStore::Scope scope = CDataSourceStore::Scope::User;
    // Activating OK with nothing selected leaves the dialog open.
    if (!Selected(&name, &scope))
        return;
    m_test.Stop();
    m_strDataSource = name;
    EndDialog(IDOK);
}

void CSelectDataSourceDialog::OnCancel()
{
    m_test.Stop();
    CDialog::OnCancel();
}

void CSelectDataSourceDialog::OnNew()
{
    CDataSourceFormDialog dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // The data source just made is the one chosen.
    FillLists(dialog.m_strName);
    // The name is taken from the form, not from the selection, so the result holds even if the
    // refilled lists do not show it.
    m_test.Stop();
    m_strDataSource = dialog.m_strName;
    EndDialog(IDOK);
}

void CSelectDataSourceDialog::OnConfigure()
{
    QString name;
    CDataSourceStore::Scope scope = CDataSourceStore::Scope::User;
    if (!Selected(&name, &scope))
        return;
    CDataSourceFormDialog dialog(this);
    dialog.SetDataSource(scope, name);
    if (dialog.DoModal() == IDOK) {
        // The last test result described the settings before this change, so it is cleared.
        ShowOutcome(QString());
        FillLists(name);
    }
}

void CSelectDataSourceDialog::OnRemove()
{
    QString name;
    CDataSourceStore::Scope scope = CDataSourceStore::Scope::User;
    if (!Selected(&name, &scope))
        return;
    // Checked before the question, so that nobody confirms a removal that cannot be done.
    if (scope == CDataSourceStore::Scope::System && !CDataSourceStore::IsWritable(scope)) {
        MessageBox(CDataSourceStore::SystemRightsMessage(name), QString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (MessageBox(QStringLiteral("Remove the data source \"%1\"?").arg(name), QString(), MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    // An empty text means success. The lists are refilled either way, with nothing selected, which
    // also disables the buttons that need a selection.
    const QString problem = CDataSourceStore::Remove(scope, name);
    if (!problem.isEmpty())
        MessageBox(problem, QString(), MB_OK | MB_ICONEXCLAMATION);
    ShowOutcome(QString());
    FillLists();
}

void CSelectDataSourceDialog::OnTest()
{
    QString name;
    CDataSourceStore::Scope scope = CDataSourceStore::Scope::User;
    if (!Selected(&name, &scope) || m_test.IsRunning())
        return;
    ShowOutcome(QStringLiteral("Connecting to %1...").arg(name));
    // With the login this session already gave for it, so that Test says what connecting would.
    QString connect = QStringLiteral("DSN=") + OdbcConnectString::QuoteValue(name);
    QString user;
    QString password;
    if (CSessionCredentials::Find(name, &user, &password)) {
        // An empty user leaves UID out, while PWD is added whenever a login was found. For "Sales"
        // with user "anna" and password "a;b" the string is DSN=Sales;UID=anna;PWD={a;b}; without
        // the braces the semicolon would end the password early.
        if (!user.isEmpty())
            connect += QStringLiteral(";UID=") + OdbcConnectString::QuoteValue(user);
        connect += QStringLiteral(";PWD=") + OdbcConnectString::QuoteValue(password);
    }
    m_test.Start(connect, password);
    connect.fill(u'\0');
    password.fill(u'\0');
    // Has to follow Start, so that IsRunning is seen and Test is disabled.
    UpdateButtons();
}
