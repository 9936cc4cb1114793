#pragma once

#include "framework/afx.h"

#include <QTableView>

#include <cstddef>

class QHeaderView;

class CListModel;

constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr UINT LVS_REPORT = 0x0001;
constexpr UINT LVS_SINGLESEL = 0x0004;
constexpr UINT LVS_SHOWSELALWAYS = 0x0008;
constexpr UINT LVS_EX_GRIDLINES = 0x00000001;
constexpr UINT LVS_EX_SUBITEMIMAGES = 0x00000002;
constexpr UINT LVS_EX_HEADERDRAGDROP = 0x00000010;
constexpr UINT LVS_EX_FULLROWSELECT = 0x00000020;
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;

// The report-style list: a QTableView over a compact model that keeps each row's cells
// in one buffer. Rows are appended without signalling the view for each one; the view
// learns of them at EndAppend. Rows are of one fixed height, so scrolling a million of
// them costs no more than scrolling ten.
class CListCtrl : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CListCtrl)
public:
    explicit CListCtrl(QWidget* parent = nullptr);
    ~CListCtrl() override;

    int InsertColumn(int index, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int index);
    int GetHeaderItemCount() const;     // HDM_GETITEMCOUNT of the header
    QString GetColumnHeading(int index) const;
    int GetColumnWidth(int index) const;
    int GetStringWidth(const QString& text) const;

    BOOL SetColumnWidth(int index, int width);
    QHeaderView* GetHeaderCtrl() const;

    int InsertItem(int index, const QString& text);  // index of the new item, -1 on failure
    // LVM_INSERTITEM with the text as UTF-8 (only LVIF_TEXT of `mask` is used).
    int InsertItem(UINT mask, int index, const char* text, UINT state, UINT stateMask, int image,
                   qintptr lParam);
    int InsertItem(int index, const char* utf8, size_t length);
    BOOL SetItemText(int item, int subItem, const QString& text);
    BOOL SetItemText(int item, int subItem, const char* utf8);
    BOOL SetItemText(int item, int subItem, const char* utf8, size_t length);
    QString GetItemText(int item, int subItem) const;
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    int GetItemCount() const;

    int GetSelectionMark() const;
    int SetSelectionMark(int index);
    UINT GetItemState(int item, UINT mask) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    BOOL EnsureVisible(int item, BOOL partialOk);

    UINT GetStyle() const { return m_nStyle; }
    void ModifyStyle(UINT remove, UINT add);
    UINT GetExtendedStyle() const { return m_nExStyle; }
    UINT SetExtendedStyle(UINT exStyle);

    // Appending many rows: BeginAppend, InsertItem/SetItemText..., EndAppend tells the
    // view once.
    void BeginAppend();
    void EndAppend();

    CListModel* Model() const { return m_pModel; }
    // Where the focus frame goes, in the viewport: around the whole current row.
    QRect FocusFrameRect() const;

protected:
    // The copy key is left to the program's own Copy command: the list copies nothing itself.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyStyles();
    // The selection mark moves to the current row when that row is selected.
    void TakeSelectionMark();

    CListModel* m_pModel;
    UINT m_nStyle = 0;
    UINT m_nExStyle = 0;
    int m_nSelectionMark = -1;
};
