/*
 * Asks for a search text, a column, a direction and whether whole words count, and leaves the
 * answers in public members that the caller reads once DoModal returns IDOK. The text and the
 * whole-word flag travel through DoDataExchange, while direction and column are set by their
 * handlers as the user picks them. The constructor loads the remembered text, and OnInitDialog
 * connects the signals before InitDialog fills the controls.
 */
#include "document/finddialog.h"

#include "framework/dialogs/dialogtemplate.h"

#include "common/guarded.h"
#include "framework/controls/combobox.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/winapp.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <new>

namespace {

// Section and entry must match those COrrelinDoc::OnFind writes, or the last search is not offered
// again.
const QString kSettingsSection = QStringLiteral("Settings");
const QString kLastFindEntry = QStringLiteral("LastFind");

}  // namespace

CFindDialog::CFindDialog(int columnCount, QWidget* parent) : CDialog(IDD, parent), m_nColumnCount(columnCount)
{
    setObjectName(QStringLiteral("FindDialog"));
    if (CWinApp* app = AfxGetApp())
        m_strFindText = app->GetProfileString(kSettingsSection, kLastFindEntry);
    MapCommand(IDC_UP, [this] { OnUp(); });
    MapCommand(IDC_DOWN, [this] { OnDown(); });
}

CFindDialog::~CFindDialog() = default;

// Nothing thrown by the body leaves here, so no exception escapes into Qt's signal delivery. The
// inner try covers a message box that itself throws.
template <class Body>
void CFindDialog::Guard(Body&& body)
{
    try {
        body();
    } catch (const CException& e) {
        ReportException(e);
    } catch (const std::bad_alloc&) {
        ReportException(CMemoryException());
    } catch (...) {
        try {
            MessageBox(QString::fromLatin1(kUnhandledError), QString(), MB_OK);
        } catch (...) {
        }
    }
}

void CFindDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_btnOK);
    DDX_Control(dx, IDC_COLUMN, m_comboColumn);
    DDX_Control(dx, IDC_FIND_TEXT, m_editFind);
    DDX_Text(dx, IDC_FIND_TEXT, m_strFindText);
    DDV_MaxChars(dx, m_strFindText, kMaxFindChars);
    DDX_Check(dx, IDC_WHOLE_WORD, m_bWholeWord);
}

BOOL CFindDialog::OnInitDialog()
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FIND_TEXT)))
        connect(edit, &QLineEdit::textChanged, this, &CFindDialog::OnChangeFindText, Qt::UniqueConnection);
    if (auto* combo = qobject_cast<CComboBox*>(GetDlgItem(IDC_COLUMN)))
        connect(combo, &CComboBox::selChange, this, &CFindDialog::OnSelchangeColumn, Qt::UniqueConnection);
    NameControlsByLabels(this, {{IDC_FIND_TEXT, QStringLiteral("Search For...")},
                                {IDC_COLUMN, QStringLiteral("Column:")}});
    Guard([this] { InitDialog(); });
    return FALSE;  // the focus is in the search box
}

void CFindDialog::InitDialog()
{
    CDialog::OnInitDialog();
    if (auto* down = qobject_cast<QRadioButton*>(GetDlgItem(IDC_DOWN)))
        down->setChecked(true);
    if (m_editFind != nullptr)
        m_editFind->setFocus();
    // Matches the Down button checked above; DoDataExchange does not carry the direction.
    m_nDirection = 0;

    // Labels count from 1 but m_nColumn from 0: with three columns the box lists 1 to 3, and
    // picking "3" stores 2.
    if (m_comboColumn != nullptr) {
        for (int column = 1; column <= m_nColumnCount; ++column)
            m_comboColumn->AddString(QString::asprintf("%d", column));
        m_comboColumn->SetCurSel(0);
    }
    // The remembered text as stored decides, blanks or not.
    if (m_btnOK != nullptr)
        m_btnOK->setEnabled(!m_strFindText.isEmpty());
    if (m_editFind != nullptr) {
        // Typing replaces the remembered text.
        m_editFind->setSelection(0, static_cast<int>(m_editFind->text().size()));
    }
}

void CFindDialog::OnUp()
{
    m_nDirection = 1;
}

void CFindDialog::OnDown()
{
    m_nDirection = 0;
}

void CFindDialog::OnSelchangeColumn()
{
    if (m_comboColumn != nullptr)
        m_nColumn = m_comboColumn->GetCurSel();
}

void CFindDialog::OnChangeFindText()
{
    Guard([this] {
        // Blanks alone are nothing to look for; the search itself keeps them.
        const QString text = GetDlgItemText(IDC_FIND_TEXT).trimmed();
        // Three blanks trim to nothing and disable OK, whereas " id" enables it and is searched
        // for with its leading blank.
        if (m_btnOK != nullptr)
            m_btnOK->setEnabled(!text.isEmpty());
    });
}
