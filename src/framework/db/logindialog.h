#pragma once

#include "framework/dialogs/dialog.h"

// The login prompt (template 30102): the data source's name, the user name and a masked
// password, and "Remember password" where the desktop has a secret store
// (m_bOfferRemember; without it the check box is not shown). The password is kept only in
// memory, never written anywhere by the dialog.
class CLoginDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CLoginDialog)
public:
    static constexpr UINT IDD = 30102;
    static constexpr int IDC_DATA_SOURCE = 1021;
    static constexpr int IDC_USER = 1022;
    static constexpr int IDC_PASSWORD = 1023;
    static constexpr int IDC_FAILURE = 1024;  // why the last attempt was refused
    static constexpr int IDC_REMEMBER = 1025;

    explicit CLoginDialog(QWidget* parent = nullptr);
    ~CLoginDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Overwrites the password held by the dialog and its box.
    void ForgetPassword();

    QString m_strDataSource;
    QString m_strUser;
    QString m_strPassword;
    QString m_strFailure;
    BOOL m_bOfferRemember = FALSE;
    int m_nRemember = 0;  // the check box, when offered

private:
    void FitFailure();
    void HideRemember();
};
