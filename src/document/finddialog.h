#pragma once

#include "framework/dialogs/dialog.h"

#include <QString>

class CComboBox;
class QLineEdit;
class QPushButton;

using CEdit = QLineEdit;

// "Find" (template 140): the text to look for, the column to look in, up or down, and
// whether only whole words count. The text starts as the one remembered in the profile.
class CFindDialog final : public CDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFindDialog)
public:
    static constexpr UINT IDD = 140;
    static constexpr int IDC_FIND_TEXT = 1039;
    static constexpr int IDC_UP = 1040;
    static constexpr int IDC_DOWN = 1041;
    static constexpr int IDC_WHOLE_WORD = 1043;
    static constexpr int IDC_COLUMN = 1044;
    static constexpr int kMaxFindChars = 20;

    explicit CFindDialog(int columnCount, QWidget* parent = nullptr);
    ~CFindDialog() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnUp();
    void OnDown();
    void OnSelchangeColumn();
    void OnChangeFindText();

    int m_nColumn = 0;
    int m_nColumnCount;
    int m_nDirection = 0;  // 0 down, 1 up
    QPushButton* m_btnOK = nullptr;
    CComboBox* m_comboColumn = nullptr;
    CEdit* m_editFind = nullptr;
    QString m_strFindText;
    BOOL m_bWholeWord = FALSE;

private:
    // The dialog's own handler shape: a framework exception is reported, any other one
    // shows "Unhandled Error " in a box of the dialog's own.
    template <class Body>
    void Guard(Body&& body);
    void InitDialog();
};
