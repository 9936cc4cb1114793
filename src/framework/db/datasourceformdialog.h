#pragma once

#include "framework/db/connectiontest.h"
#include "framework/db/datasourcestore.h"
#include "framework/db/driverform.h"
#include "framework/dialogs/dialog.h"

#include <QList>
#include <QString>

class CDsnFieldEditor;
class QScrollArea;
class QTableWidget;

// "Data Source" (template 30101): a data source made (New...) or changed (Configure...) with
// the settings its driver reads, each with its label, hint and control, built from the
// driver's table (CDriverForm); settings the table does not know, and every setting of a
// driver without a table, in the "Other settings" table, kept as they are. Test connects
// with what is typed, before anything is saved, and shows the outcome in the form. Save
// writes through CDataSourceStore and refuses, with a message and the form still open,
// anything that could not be written as typed. A new data source is a user one; a system
// one whose file this user may not write is shown read-only.
class CDataSourceFormDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDataSourceFormDialog)
public:
    static constexpr UINT IDD = 30101;
    static constexpr int IDC_NAME = 1011;
    static constexpr int IDC_DRIVER = 1012;
    static constexpr int IDC_SETTINGS = 1013;
    static constexpr int IDC_NOTE = 1015;
    static constexpr int IDC_TEST = 1016;
    static constexpr int IDC_STOP_TEST = 1017;
    static constexpr int IDC_OUTCOME = 1018;
    static constexpr int IDC_ADD_SETTING = 1019;
    static constexpr int IDC_REMOVE_SETTING = 1020;

    using Attributes = CDataSourceStore::Attributes;

    explicit CDataSourceFormDialog(QWidget* parent = nullptr);
    ~CDataSourceFormDialog() override;

    // Configure the existing data source `name` of `scope` instead of making a new one.
    void SetDataSource(CDataSourceStore::Scope scope, const QString& name);
    bool IsConfiguring() const { return !m_strEditing.isEmpty(); }
    bool IsReadOnly() const { return m_bReadOnly; }

    // The control of one setting of the driver's table, or null.
    CDsnFieldEditor* Editor(const QString& key) const;
    const QList<CDsnFieldEditor*>& Editors() const { return m_editors; }
    QTableWidget* OtherSettings() const { return m_pOther; }
    const CDriverForm& Form() const { return m_form; }
    // The settings as typed, in the form's order ("" in `problem` when they may be written).
    // `forTest`: with the password typed whether it is to be stored or not.
    Attributes Collect(bool forTest, QString* problem) const;
    // The connection string Test uses: the driver and every setting, values braced where
    // the connection-string syntax needs it. "" with `problem` set when a value is refused.
    QString TestConnectString(QString* problem) const;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;

    void OnTest();
    void OnStopTest();
    bool IsTesting() const { return m_bTesting; }

    QString m_strName;
    QString m_strDriver;
    CDataSourceStore::Scope m_scope = CDataSourceStore::Scope::User;

private:
    QString CurrentDriver() const;
    void OnDriverChanged();
    // Builds the settings of the current driver with `values` (a new data source: the
    // table's initial values and `values` over them).
    void BuildSettings(const Attributes& values, bool fresh);
    void AddOtherRow(const QString& key, const QString& value, bool fromFile);
    void ShowOutcome(const QString& text);
    void FinishTest(const QString& outcome);
    void SetTesting(bool testing);
    void Refuse(const QString& problem, QWidget* focus = nullptr);

    QString m_strEditing;
    bool m_bReadOnly = false;
    Attributes m_before;
    CDriverForm m_form;
    QList<CDsnFieldEditor*> m_editors;
    QScrollArea* m_pScroll = nullptr;
    QTableWidget* m_pOther = nullptr;
    bool m_bTesting = false;
    CConnectionTest m_test;
};
