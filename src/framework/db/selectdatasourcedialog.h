#pragma once

#include "framework/db/connectiontest.h"
#include "framework/db/datasourcestore.h"
#include "framework/dialogs/dialog.h"

#include <sql.h>

#include <QStringList>

class QListWidget;

// "Select Data Source" (template 30100): the user's and the system's data sources in two
// lists, and beside them New... (a user data source made with the driver's form, which is
// then the one chosen), Configure... and Remove for the selected one (a system one only
// where this user may write its file; otherwise the form shows it read-only and Remove says
// why not), and Test, which connects to it away from the window's thread (with the login this
// session gave for it, if any) and says how that went below the lists. OK (or a double click) takes the selected name into m_strDataSource.
class CSelectDataSourceDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectDataSourceDialog)
public:
    static constexpr UINT IDD = 30100;
    static constexpr int IDC_USER_SOURCES = 1001;
    static constexpr int IDC_SYSTEM_SOURCES = 1002;
    static constexpr int IDC_NEW = 1003;
    static constexpr int IDC_CONFIGURE = 1004;
    static constexpr int IDC_REMOVE = 1005;
    static constexpr int IDC_TEST = 1006;
    static constexpr int IDC_OUTCOME = 1007;

    explicit CSelectDataSourceDialog(QWidget* parent = nullptr);
    ~CSelectDataSourceDialog() override;

    // The data sources the driver manager lists from `firstDirection`
    // (SQL_FETCH_FIRST_USER or SQL_FETCH_FIRST_SYSTEM), in its order, on an environment
    // of their own.
    static QStringList DataSources(SQLUSMALLINT firstDirection);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnNew();
    void OnConfigure();
    void OnRemove();
    void OnTest();
    // Fills both lists again and selects `select` when it is listed.
    void FillLists(const QString& select = QString());
    // The selected data source and its scope; false when none is selected.
    bool Selected(QString* name, CDataSourceStore::Scope* scope) const;

    QString m_strDataSource;

private:
    QListWidget* List(int id) const;
    void OnSelectionChanged(QListWidget* list);
    void UpdateButtons();
    void ShowOutcome(const QString& text);

    CConnectionTest m_test;
};
