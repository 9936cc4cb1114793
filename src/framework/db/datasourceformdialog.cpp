/*
 * Edits one ODBC data source as a form and can test its settings before they are saved. For an
 * existing source SetDataSource must run before the dialog opens; OnInitDialog then fills the
 * driver list, and BuildSettings makes a page of editors for the fields known for the driver and a
 * table for the rest. Collect turns that page back into attributes, for OnOK to save through
 * CDataSourceStore or for TestConnectString to pass to m_test. Changing the driver replaces the
 * whole page, so m_editors and m_pOther belong to the current page only.
 */
#include "framework/db/datasourceformdialog.h"

#include "common/guarded.h"
#include "framework/controls/combobox.h"
#include "framework/controls/richeditctrl.h"
#include "framework/db/connectiontest.h"
#include "framework/db/dsnfieldeditor.h"
#include "framework/db/odbcprompt.h"
#include "framework/dialogs/dataexchange.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>


namespace {

// Keys of a driver's odbcinst.ini entry that install the driver rather than set a data source.
const QStringList kInstallKeys = {
    QStringLiteral("Driver"),          QStringLiteral("Driver64"),     QStringLiteral("Setup"),
    QStringLiteral("Setup64"),         QStringLiteral("Description"),  QStringLiteral("UsageCount"),
    QStringLiteral("CPTimeout"),       QStringLiteral("CPTimeToLive"), QStringLiteral("CPProbe"),
    QStringLiteral("FileUsage"),       QStringLiteral("FileExtns"),    QStringLiteral("Threading"),
    QStringLiteral("DontDLClose"),     QStringLiteral("SQLLevel"),     QStringLiteral("APILevel"),
    QStringLiteral("ConnectFunctions"), QStringLiteral("DriverODBCVer"), QStringLiteral("IconvEncoding"),
    QStringLiteral("DisableGetFunctions"),
};

const char kPasswordHint[] =
    "Left empty, Orrelin's login dialog asks for it when connecting. With \"Store in odbc.ini\" on, "
    "Save stores it in clear text in odbc.ini, readable by anyone who can read that file.";

// Marks the key cell of a row that came with a value list rather than as a suggestion; Collect
// reads it to decide about empty values.
constexpr int kFromFileRole = Qt::UserRole + 1;

bool Contains(const QStringList& keys, const QString& key)
{
    return keys.contains(key, Qt::CaseInsensitive);
}

// A null result means the key is absent, which differs from a key with an empty value. The pointer
// goes into the caller's list, so it holds only while that list lives unchanged.
const QString* ValueOf(const CDataSourceStore::Attributes& attributes, const QString& key)
{
    for (const auto& attribute : attributes) {
        if (attribute.first.compare(key, Qt::CaseInsensitive) == 0)
            return &attribute.second;
    }
    return nullptr;
}

// The keys data sources of `driver` already use, for a driver without a table.
QStringList KeysInUse(const QString& driver)
{
    // Driver names are compared exactly, keys without regard to case: if one source has Port and
    // another PORT, only the first spelling met is kept.
    QStringList keys;
    for (CDataSourceStore::Scope scope : {CDataSourceStore::Scope::User, CDataSourceStore::Scope::System}) {
        for (const QString& name : CDataSourceStore::DataSources(scope)) {
            if (CDataSourceStore::Driver(scope, name) != driver)
                continue;
            for (const auto& attribute : CDataSourceStore::Read(scope, name)) {
                if (!Contains(keys, attribute.first))
                    keys += attribute.first;
            }
        }
    }
    return keys;
}

}  // namespace

CDataSourceFormDialog::CDataSourceFormDialog(QWidget* parent) : CDialog(IDD, parent)
{
    setObjectName(QStringLiteral("DataSourceFormDialog"));
    MapCommand(IDC_TEST, [this] { OnTest(); });
    MapCommand(IDC_STOP_TEST, [this] { OnStopTest(); });
    connect(&m_test, &CConnectionTest::Finished, this,
            [this](const QString& outcome, bool) { Guarded(kUnhandledError, [&] { FinishTest(outcome); }); });
}

CDataSourceFormDialog::~CDataSourceFormDialog() = default;

// Call before the dialog is shown: OnInitDialog reads these members to fill the controls, and
// m_bReadOnly locks the form when the scope cannot be written.
void CDataSourceFormDialog::SetDataSource(CDataSourceStore::Scope scope, const QString& name)
{
    m_scope = scope;
    m_strEditing = name;
    m_strName = name;
    m_strDriver = CDataSourceStore::Driver(scope, name);
    // Kept as read, because OnOK hands it to Update together with the edited attributes.
    m_before = CDataSourceStore::Read(scope, name);
    m_bReadOnly = !CDataSourceStore::IsWritable(scope);
}

BOOL CDataSourceFormDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(IsConfiguring() ? QStringLiteral("Configure Data Source") : QStringLiteral("New Data Source"));

    // The settings go where the template keeps their place.
    if (QWidget* place = GetDlgItem(IDC_SETTINGS)) {
        m_pScroll = new QScrollArea(this);
        m_pScroll->setObjectName(QStringLiteral("settings"));
        m_pScroll->setGeometry(place->geometry());
        m_pScroll->setWidgetResizable(true);
        m_pScroll->setFrameShape(QFrame::StyledPanel);
        // Tab goes from the driver into the settings themselves, not to the area around them.
        m_pScroll->setFocusPolicy(Qt::NoFocus);
        place->hide();
        m_pScroll->show();
    }

    if (auto* drivers = qobject_cast<CComboBox*>(GetDlgItem(IDC_DRIVER))) {
        drivers->ResetContent();
        for (const QString& driver : CDataSourceStore::InstalledDrivers())
            drivers->AddString(driver);
        // A data source may name its driver by a library path or a driver since removed.
        if (!m_strDriver.isEmpty() && drivers->findText(m_strDriver, Qt::MatchExactly) < 0)
            drivers->AddString(m_strDriver);
        // With no driver set, the first in the list is chosen, or none (-1) when the list is
        // empty. A driver that is set is found by name, as it was added above if missing.
        const int index = m_strDriver.isEmpty() ? (drivers->GetCount() > 0 ? 0 : -1)
                                                : drivers->findText(m_strDriver, Qt::MatchExactly);
        drivers->SetCurSel(index);
        // Connected only after the list is filled and selected, so that this cannot rebuild a page
        // that is not there yet.
        connect(drivers, &CComboBox::selChange, this, [this] { Guarded(kUnhandledError, [this] { OnDriverChanged(); }); });
    }
    if (auto* name = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NAME)))
        name->setReadOnly(IsConfiguring());
    if (auto* outcome = qobject_cast<CRichEditCtrl*>(GetDlgItem(IDC_OUTCOME)))
        outcome->setPlaceholderText(QStringLiteral("Test connects with the settings above, before they are saved."));

    BuildSettings(m_before, !IsConfiguring());
    if (m_bReadOnly) {
        if (QWidget* save = GetDlgItem(IDOK))
            save->setEnabled(false);
        if (QWidget* drivers = GetDlgItem(IDC_DRIVER))
            drivers->setEnabled(false);
    }
    SetTesting(false);
    if (QWidget* first = GetDlgItem(IsConfiguring() ? IDC_DRIVER : IDC_NAME))
        first->setFocus(Qt::OtherFocusReason);
    // By the MFC convention, FALSE says that the focus has been set here.
    return FALSE;
}

void CDataSourceFormDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_NAME, m_strName);
    if (dx->m_bSaveAndValidate)
        m_strDriver = CurrentDriver();
}

QString CDataSourceFormDialog::CurrentDriver() const
{
    auto* drivers = qobject_cast<CComboBox*>(GetDlgItem(IDC_DRIVER));
    // The list is ahead of m_strDriver until a saving exchange copies it; the member serves only
    // when there is no combo box.
    return drivers != nullptr ? drivers->GetWindowText() : m_strDriver;
}

CDsnFieldEditor* CDataSourceFormDialog::Editor(const QString& key) const
{
    for (CDsnFieldEditor* editor : m_editors) {
        if (editor->Field().key.compare(key, Qt::CaseInsensitive) == 0)
            return editor;
    }
    return nullptr;
}

void CDataSourceFormDialog::OnDriverChanged()
{
    // A new data source starts again from the new driver's table; one being changed keeps
    // every setting it has, those the new driver's table does not know among the others.
    QString ignored;
    const Attributes current = IsConfiguring() ? Collect(false, &ignored) : Attributes();
    BuildSettings(current, !IsConfiguring());
    ShowOutcome(QString());
}

// Builds the settings page anew from values. With fresh true, absent fields get their initial
// value and an unknown driver gets suggested keys; with fresh false, only what values holds is
// filled in, so an existing data source gains nothing by being opened.
void CDataSourceFormDialog::BuildSettings(const Attributes& values, bool fresh)
{
    const QString driver = CurrentDriver();
    m_form = CDriverForm::ForDriver(driver);
    // These point into the old page, which setWidget deletes below, so they are dropped before
    // anything can use them.
    m_editors.clear();
    m_pOther = nullptr;

    QString note;
    if (m_bReadOnly)
        note = CDataSourceStore::SystemRightsMessage(m_strEditing);
    else if (m_form.IsKnown())
        note = QStringLiteral("The settings of the %1 driver.").arg(m_form.title);
    else if (!driver.isEmpty())
        note = QStringLiteral("Orrelin does not know the settings of this driver: give them as name and value.");
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_NOTE))) {
        label->setWordWrap(true);
        label->setText(note);
    }
    if (m_pScroll == nullptr)
        return;

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settingsPage"));
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont hintFont = font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 0.9);

    for (const DsnField& field : m_form.fields) {
        auto* editor = new CDsnFieldEditor(field, page);
        // Three cases: a value given, even an empty one, is shown; else a new data source gets the
        // initial value; else the field is unset (nullopt). With an initial of 5432, a new source
        // opens with 5432, while an existing one without the key opens unset.
        const QString* value = ValueOf(values, field.key);
        if (value != nullptr)
            editor->SetValue(*value);
        else if (fresh && !field.initial.isEmpty())
            editor->SetValue(field.initial);
        else
            editor->SetValue(std::nullopt);
        editor->SetReadOnly(m_bReadOnly);
        auto* label = new QLabel(field.label + u':', page);
        label->setBuddy(editor->Input());
        label->setToolTip(field.key);
        form->addRow(label, editor);
        const QString hint = field.kind == DsnField::Kind::Password ? QString::fromLatin1(kPasswordHint) : field.hint;
        if (!hint.isEmpty()) {
            auto* hintLabel = new QLabel(hint, page);
            hintLabel->setObjectName(QStringLiteral("hint_") + field.key);
            hintLabel->setWordWrap(true);
            hintLabel->setFont(hintFont);
            hintLabel->setForegroundRole(QPalette::PlaceholderText);
            form->addRow(QString(), hintLabel);
        }
        m_editors += editor;
    }

    auto* otherLabel = new QLabel(m_form.IsKnown() ? QStringLiteral("Other settings:") : QStringLiteral("Settings:"), page);
    form->addRow(otherLabel);
    m_pOther = new QTableWidget(0, 2, page);
    m_pOther->setObjectName(QStringLiteral("otherSettings"));
    m_pOther->setAccessibleName(otherLabel->text().chopped(1));
    m_pOther->setHorizontalHeaderLabels({QStringLiteral("Setting"), QStringLiteral("Value")});
    m_pOther->horizontalHeader()->setStretchLastSection(true);
    m_pOther->verticalHeader()->hide();
    m_pOther->setMinimumHeight(m_pOther->fontMetrics().height() * 8);
    m_pOther->setEditTriggers(m_bReadOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    form->addRow(m_pOther);
    // Keys that no field of the form covers go to the table, so they stay visible and Collect
    // finds them again on saving.
    for (const auto& [key, value] : values) {
        if (m_form.Field(key) == nullptr)
            AddOtherRow(key, value, true);
    }
    if (!m_form.IsKnown() && fresh) {
        // The keys the driver's entry names and other data sources of it use, to fill in.
        QStringList keys;
        for (const auto& attribute : CDataSourceStore::DriverEntry(driver)) {
            if (!Contains(kInstallKeys, attribute.first))
                keys += attribute.first;
        }
        for (const QString& key : KeysInUse(driver)) {
            if (!Contains(keys, key) && !Contains(kInstallKeys, key))
                keys += key;
        }
        // Suggested rows carry no value and are not marked as read from the file, so one left
        // empty is not saved.
        for (const QString& key : keys) {
            if (ValueOf(values, key) == nullptr)
                AddOtherRow(key, QString(), false);
        }
    }
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&Add Setting"), page);
    add->setObjectName(QStringLiteral("addSetting"));
    auto* remove = new QPushButton(QStringLiteral("&Remove Setting"), page);
    remove->setObjectName(QStringLiteral("removeSetting"));
    add->setEnabled(!m_bReadOnly);
    remove->setEnabled(!m_bReadOnly);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    form->addRow(buttons);
    // AddOtherRow appends, so the new row is the last one, rowCount() - 1; its key cell is opened
    // for typing at once.
    connect(add, &QPushButton::clicked, this, [this] {
        Guarded(kUnhandledError, [this] {
            AddOtherRow(QString(), QString(), false);
            m_pOther->setCurrentCell(m_pOther->rowCount() - 1, 0);
            m_pOther->editItem(m_pOther->item(m_pOther->rowCount() - 1, 0));
        });
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        Guarded(kUnhandledError, [this] {
            if (m_pOther->currentRow() >= 0)
                m_pOther->removeRow(m_pOther->currentRow());
        });
    });

    m_pScroll->setWidget(page);  // the old page goes

    // The tab order: driver, each setting's controls in the form's order, the table and its
    // buttons, then Test (the scroll area brings a control reached by Tab into view).
    QWidget* previous = GetDlgItem(IDC_DRIVER);
    // Links next behind the previous control. A control that is missing or takes no focus is
    // skipped without moving previous, so the order joins up across the gap: for A, a label, B the
    // link goes from A to B. It runs after setWidget because setTabOrder needs both controls in
    // the same window.
    auto chain = [&](QWidget* next) {
        if (next == nullptr || next->focusPolicy() == Qt::NoFocus)
            return;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (CDsnFieldEditor* editor : m_editors) {
        chain(editor->Input());
        for (QWidget* extra : editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (extra != editor->Input())
                chain(extra);
        }
    }
    chain(m_pOther);
    chain(add);
    chain(remove);
    chain(GetDlgItem(IDC_TEST));
}

void CDataSourceFormDialog::AddOtherRow(const QString& key, const QString& value, bool fromFile)
{
    const int row = m_pOther->rowCount();
    m_pOther->insertRow(row);
    auto* keyItem = new QTableWidgetItem(key);
    keyItem->setData(kFromFileRole, fromFile);
    m_pOther->setItem(row, 0, keyItem);
    m_pOther->setItem(row, 1, new QTableWidgetItem(value));
}

// Gathers the editors' values, then the table's rows, into one attribute list. Only the first
// problem is reported, and nothing more is added after it, so the list is complete only when
// problem stays empty; problem must not be null. forTest takes the editors' TestValue, which may
// differ from what would be saved.
CDataSourceFormDialog::Attributes CDataSourceFormDialog::Collect(bool forTest, QString* problem) const
{
    Attributes attributes;
    problem->clear();
    // The order of checks matters: the key itself, then a Driver key, which is refused since the
    // driver is passed on separately, then a key already taken, then the value. Port in an editor
    // and PORT in the table count as the same key.
    auto add = [&](const QString& key, const QString& value) {
        if (!problem->isEmpty())
            return;
        *problem = CDataSourceStore::CheckKey(key);
        if (problem->isEmpty() && key.compare(u"Driver", Qt::CaseInsensitive) == 0)
            *problem = QStringLiteral("The driver is chosen from the list of drivers, not given as a setting.");
        if (problem->isEmpty() && ValueOf(attributes, key) != nullptr)
            *problem = QStringLiteral("The setting \"%1\" is given twice.").arg(key);
        if (problem->isEmpty())
            *problem = CDataSourceStore::CheckValue(key, value);
        if (problem->isEmpty())
            attributes.append({key, value});
    };
    for (const CDsnFieldEditor* editor : m_editors) {
        if (problem->isEmpty())
            *problem = editor->Problem();
        const std::optional<QString> value = forTest ? editor->TestValue() : editor->Value();
        if (value)
            add(editor->Field().key, *value);
    }
    if (m_pOther != nullptr) {
        for (int row = 0; row < m_pOther->rowCount(); ++row) {
            const QTableWidgetItem* keyItem = m_pOther->item(row, 0);
            const QTableWidgetItem* valueItem = m_pOther->item(row, 1);
            const QString key = keyItem != nullptr ? keyItem->text().trimmed() : QString();
            const QString value = valueItem != nullptr ? valueItem->text() : QString();
            // With an empty value, a suggested Port row is skipped, while a Port row read from the
            // file stays as an empty setting.
            const bool fromFile = keyItem != nullptr && keyItem->data(kFromFileRole).toBool();
            // A row to fill in that was left empty is not a setting; one read from the file is.
            if (key.isEmpty() && value.isEmpty())
                continue;
            if (value.isEmpty() && !fromFile)
                continue;
            add(key, value);
        }
    }
    return attributes;
}

// Names the driver instead of a DSN, so the test uses the settings on the form and not those in
// odbc.ini. An empty result goes with a filled problem.
QString CDataSourceFormDialog::TestConnectString(QString* problem) const
{
    const QString driver = CurrentDriver();
    if (driver.isEmpty()) {
        *problem = QStringLiteral("Choose one of the installed drivers.");
        return QString();
    }
    const Attributes attributes = Collect(true, problem);
    if (!problem->isEmpty())
        return QString();
    // The driver in braces always: its name may hold blanks or parentheses.
    QString driverValue = driver;
    // A closing brace inside braces is written twice, so a driver named A}B becomes DRIVER={A}}B}.
    driverValue.replace(QStringLiteral("}"), QStringLiteral("}}"));
    QString connect = QStringLiteral("DRIVER={") + driverValue + u'}';
    for (const auto& [key, value] : attributes)
        connect += u';' + key + u'=' + OdbcConnectString::QuoteValue(value);
    return connect;
}

void CDataSourceFormDialog::Refuse(const QString& problem, QWidget* focus)
{
    MessageBox(problem, QString(), MB_OK | MB_ICONEXCLAMATION);
    if (focus != nullptr)
        focus->setFocus(Qt::OtherFocusReason);
}

// A check that fails here leaves the dialog open before the store is touched: the name, the driver
// and the collected attributes must all pass first.
void CDataSourceFormDialog::OnOK()
{
    if (m_bReadOnly) {
        Refuse(CDataSourceStore::SystemRightsMessage(m_strEditing));
        return;
    }
    if (!UpdateData(TRUE))
        return;
    m_strName = m_strName.trimmed();
    // The name of an existing data source cannot be edited, so only a new one is checked.
    if (!IsConfiguring()) {
        const QString problem = CDataSourceStore::CheckName(m_strName);
        if (!problem.isEmpty()) {
            Refuse(problem, GetDlgItem(IDC_NAME));
            return;
        }
    }
    if (m_strDriver.isEmpty()) {
        Refuse(QStringLiteral("Choose one of the installed drivers."), GetDlgItem(IDC_DRIVER));
        return;
    }
    QString problem;
    const Attributes attributes = Collect(false, &problem);
    if (problem.isEmpty()) {
        problem = IsConfiguring() ? CDataSourceStore::Update(m_scope, m_strEditing, m_strDriver, m_before, attributes)
                                  : CDataSourceStore::Create(m_scope, m_strName, m_strDriver, attributes);
    }
    if (!problem.isEmpty()) {
        Refuse(problem);
        return;
    }
    // Stopped only after the save went through, so a refused save leaves a running test alone.
    OnStopTest();
    EndDialog(IDOK);
}

void CDataSourceFormDialog::OnCancel()
{
    OnStopTest();
    CDialog::OnCancel();
}

void CDataSourceFormDialog::ShowOutcome(const QString& text)
{
    if (auto* outcome = qobject_cast<CRichEditCtrl*>(GetDlgItem(IDC_OUTCOME)))
        outcome->SetWindowText(text);
}

// Keeps the flag and the buttons in step, so that either Test or Stop can be pressed, never both.
void CDataSourceFormDialog::SetTesting(bool testing)
{
    m_bTesting = testing;
    if (QWidget* test = GetDlgItem(IDC_TEST))
        test->setEnabled(!testing);
    if (QWidget* stop = GetDlgItem(IDC_STOP_TEST))
        stop->setEnabled(testing);
}

void CDataSourceFormDialog::FinishTest(const QString& outcome)
{
    ShowOutcome(outcome);
    SetTesting(false);
}

void CDataSourceFormDialog::OnTest()
{
    if (m_bTesting)
        return;
    QString problem;
    const QString connect = TestConnectString(&problem);
    if (!problem.isEmpty()) {
        ShowOutcome(problem);
        return;
    }
    // The password as the test sends it, so that m_test can blot it out of the driver's messages.
    QString secret;
    for (const CDsnFieldEditor* editor : m_editors) {
        if (editor->Field().kind == DsnField::Kind::Password)
            secret = editor->TestValue().value_or(QString());
    }
    // Done before Start, so that an answer which came at once would not be overwritten by the
    // waiting state.
    SetTesting(true);
    ShowOutcome(QStringLiteral("Connecting..."));
    m_test.Start(connect, secret);
    secret.fill(u'\0');
}

void CDataSourceFormDialog::OnStopTest()
{
    // Lets OnOK and OnCancel call this without checking; with no test running the outcome stays as
    // it is.
    if (!m_bTesting)
        return;
    // Stop sends no Finished, so the buttons and the text are reset here.
    m_test.Stop();
    FinishTest(QStringLiteral("Test stopped."));
}
