#pragma once

#include "framework/dialogs/dialog.h"

#include <QList>
#include <QPair>
#include <QStringList>

// "Create New Data Source" (template 30101): a name, one of the installed drivers and the
// driver's attributes as key=value lines. OK validates all three and creates the user
// data source through odbcinst; the dialog stays open with a message when something is
// refused. m_strName holds the name created.
class CNewDataSourceDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNewDataSourceDialog)
public:
    static constexpr UINT IDD = 30101;
    static constexpr int IDC_NAME = 1011;
    static constexpr int IDC_DRIVER = 1012;
    static constexpr int IDC_ATTRIBUTES = 1013;

    using Attributes = QList<QPair<QString, QString>>;

    explicit CNewDataSourceDialog(QWidget* parent = nullptr);
    ~CNewDataSourceDialog() override;

    // The drivers odbcinst knows, in its order.
    static QStringList InstalledDrivers();
    // "" when `name` may name a data source, else the message that says why not: empty,
    // longer than 32 characters, a control character, or one of []{}(),;?*=!@\ .
    static QString CheckName(const QString& name);
    // Reads key=value lines (blank lines skipped); "" when fine, else the message.
    static QString ParseAttributes(const QString& text, Attributes& attributes);
    // Writes the user data source; "" when done (and listed by the driver manager), else
    // the message. Never replaces an existing data source.
    static QString CreateUserDataSource(const QString& name, const QString& driver, const Attributes& attributes);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    QString m_strName;
    QString m_strDriver;
    QString m_strAttributes;
};
