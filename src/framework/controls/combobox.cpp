#include "framework/controls/combobox.h"

namespace {

// Marks the changes made through the program's own calls, which send no notification.
class ProgrammaticScope final {
public:
    explicit ProgrammaticScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~ProgrammaticScope() { m_flag = m_old; }
    ProgrammaticScope(const ProgrammaticScope&) = delete;
    ProgrammaticScope& operator=(const ProgrammaticScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace

CComboBox::CComboBox(QWidget* parent, bool sorted) : QComboBox(parent), m_bSorted(sorted)
{
    setInsertPolicy(QComboBox::NoInsert);
    // A user's choice changes the index first and then reports the activation; a choice
    // of the entry already selected changes nothing and is no selection change.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_bProgrammatic)
            m_bUserChangePending = true;
    });
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!m_bUserChangePending && !m_bNotifyOnReselect)
            return;
        m_bUserChangePending = false;
        emit selChange();
    });
}

CComboBox::~CComboBox() = default;

int CComboBox::AddString(const QString& text)
{
    ProgrammaticScope scope(m_bProgrammatic);
    const int selected = currentIndex();
    int index = count();
    if (m_bSorted) {
        // Before the first entry that sorts after the new one.
        for (int i = 0; i < count(); ++i) {
            if (QString::compare(itemText(i), text, Qt::CaseInsensitive) > 0) {
                index = i;
                break;
            }
        }
    }
    insertItem(index, text);
    // Qt selects the first entry of a list that had none; this list keeps no selection.
    if (selected == -1 && currentIndex() != -1)
        setCurrentIndex(-1);
    return index;
}

int CComboBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return CB_ERR;
    ProgrammaticScope scope(m_bProgrammatic);
    const bool wasSelected = currentIndex() == index;
    removeItem(index);
    // Deleting the selected entry leaves no selection (Qt would move it to a neighbour).
    if (wasSelected)
        setCurrentIndex(-1);
    return count();
}

int CComboBox::GetCount() const
{
    return count();
}

int CComboBox::GetCurSel() const
{
    const int index = currentIndex();
    return index < 0 ? CB_ERR : index;
}

int CComboBox::SetCurSel(int index)
{
    ProgrammaticScope scope(m_bProgrammatic);
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(QString());
        return CB_ERR;
    }
    setCurrentIndex(index);
    return index;
}

int CComboBox::FindString(int startAfter, const QString& text) const
{
    const int n = count();
    if (n == 0 || text.isEmpty())
        return CB_ERR;
    int start = startAfter + 1;
    if (startAfter < 0 || start >= n)
        start = 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return CB_ERR;
}

QString CComboBox::GetLBText(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    return itemText(index);
}

QString CComboBox::GetWindowText() const
{
    return currentText();
}

void CComboBox::ResetContent()
{
    ProgrammaticScope scope(m_bProgrammatic);
    clear();
    setCurrentIndex(-1);
}
