#pragma once

#include "framework/dialogs/dialog.h"

#include <sql.h>

#include <QStringList>

class QListWidget;

// "Select Data Source" (template 30100): the user's and the system's data sources in two
// lists, and "New..." to create a user data source. OK (or a double click) takes the
// selected name into m_strDataSource.
class CSelectDataSourceDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectDataSourceDialog)
public:
    static constexpr UINT IDD = 30100;
    static constexpr int IDC_USER_SOURCES = 1001;
    static constexpr int IDC_SYSTEM_SOURCES = 1002;
    static constexpr int IDC_NEW = 1003;

    explicit CSelectDataSourceDialog(QWidget* parent = nullptr);
    ~CSelectDataSourceDialog() override;

    // The data sources the driver manager lists from `firstDirection`
    // (SQL_FETCH_FIRST_USER or SQL_FETCH_FIRST_SYSTEM), in its order, on an environment
    // of their own.
    static QStringList DataSources(SQLUSMALLINT firstDirection);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnNew();
    // Fills both lists again and selects `select` when it is listed.
    void FillLists(const QString& select = QString());

    QString m_strDataSource;

private:
    QListWidget* List(int id) const;
    void OnSelectionChanged(QListWidget* list);
    void UpdateOk();
};
