#include "framework/db/logindialog.h"

#include "framework/dialogs/dataexchange.h"

#include <QLabel>
#include <QLineEdit>

CLoginDialog::CLoginDialog(QWidget* parent) : CDialog(IDD, parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
}

CLoginDialog::~CLoginDialog()
{
    ForgetPassword();
}

BOOL CLoginDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_bOfferRemember)
        HideRemember();
    FitFailure();
    // Start where something is missing: the user name first, else the password.
    if (QWidget* first = GetDlgItem(m_strUser.isEmpty() ? IDC_USER : IDC_PASSWORD))
        first->setFocus(Qt::OtherFocusReason);
    return FALSE;
}

void CLoginDialog::FitFailure()
{
    // A server's reason is often longer than the template's two lines: it wraps, and the
    // dialog grows by what it needs, moving what is below it down.
    auto* failure = qobject_cast<QLabel*>(GetDlgItem(IDC_FAILURE));
    if (failure == nullptr)
        return;
    failure->setWordWrap(true);
    const int bottom = failure->y() + failure->height();
    const int grow = failure->heightForWidth(failure->width()) - failure->height();
    if (grow <= 0)
        return;
    failure->resize(failure->width(), failure->height() + grow);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != failure && child->y() >= bottom)
            child->move(child->x(), child->y() + grow);
    }
    setFixedSize(width(), height() + grow);
}

void CLoginDialog::HideRemember()
{
    // What is below the check box moves up into its place.
    QWidget* remember = GetDlgItem(IDC_REMEMBER);
    QWidget* failure = GetDlgItem(IDC_FAILURE);
    if (remember == nullptr)
        return;
    remember->hide();
    if (failure == nullptr)
        return;
    const int shrink = failure->y() - remember->y();
    if (shrink <= 0)
        return;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != remember && child->y() >= failure->y())
            child->move(child->x(), child->y() - shrink);
    }
    setFixedSize(width(), height() - shrink);
}

void CLoginDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (!dx->m_bSaveAndValidate) {
        SetDlgItemText(IDC_DATA_SOURCE, m_strDataSource);
        SetDlgItemText(IDC_FAILURE, m_strFailure);
    }
    DDX_Text(dx, IDC_USER, m_strUser);
    DDX_Text(dx, IDC_PASSWORD, m_strPassword);
    if (m_bOfferRemember)
        DDX_Check(dx, IDC_REMEMBER, m_nRemember);
}

void CLoginDialog::ForgetPassword()
{
    m_strPassword.fill(u'\0');
    m_strPassword.clear();
    if (auto* box = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD)))
        box->clear();
}
