#pragma once

#include "framework/afx.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

#include <vector>

class CSqlHighlighter;

constexpr UINT ENM_CHANGE = 0x00000001;

// The rich edit box, holding plain text: undo, cut, copy, paste as plain text; change
// notification (EN_CHANGE, the `change` signal) only while ENM_CHANGE is in the event mask.
//
// The box's text is kept exactly as it was set or typed, apart from what the screen shows:
// Qt's document turns CR LF, a lone CR and LF into paragraph breaks and gives back a plain
// space for a non-breaking one. So the control holds the text itself and maps each edit of
// the document back onto it; a line break typed or pasted becomes CR LF. Selection
// positions are those of the screen, where every line break counts as one character.
class CRichEditCtrl : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRichEditCtrl)
public:
    explicit CRichEditCtrl(QWidget* parent = nullptr);
    ~CRichEditCtrl() override;

    // The text exactly as set or typed.
    QString GetWindowText() const { return m_strText; }
    void SetWindowText(const QString& text);
    // Replaces the whole text as one step that Undo takes back (EM_SETTEXTEX keeping the
    // undo history): a command's text does not cost the user what was typed before it.
    void ReplaceText(const QString& text);
    int GetWindowTextLength() const { return static_cast<int>(m_strText.size()); }
    UINT GetEventMask() const { return m_nEventMask; }
    UINT SetEventMask(UINT mask);
    // EM_SETBKGNDCOLOR; `useSystem` nonzero restores the system colour.
    QColor SetBackgroundColor(BOOL useSystem, const QColor& color);
    QColor BackgroundColor() const;
    BOOL CanUndo() const;
    void Undo();
    void Cut();
    void Copy();
    void Paste();
    // Whether Paste would insert something: the box takes text and the clipboard has some.
    BOOL CanPaste() const;
    void GetSel(long& start, long& end) const;
    void SetSel(long start, long end);
    // The selected part of the text as it is held (CR LF and all); empty without a selection.
    QString GetSelText() const;
    void SetReadOnly(BOOL readOnly = TRUE);
    // ES_WANTRETURN: without it Return is left to the dialog (its default button).
    void SetWantReturn(bool wantReturn) { m_bWantReturn = wantReturn; }
    bool WantsReturn() const { return m_bWantReturn; }
    // Shows the text as code: the desktop's fixed-width font at the box's size, SQL
    // coloured, the bracket matching the one at the cursor marked. Display only.
    void SetSqlStyle();
    CSqlHighlighter* Highlighter() const { return m_pHighlighter; }

signals:
    // EN_CHANGE: every change of the text, typed or set (SetWindowText too), while the
    // event mask holds ENM_CHANGE.
    void change();

protected:
    // Pasted and dropped data arrive as plain text only.
    void insertFromMimeData(const QMimeData* source) override;
    // Copy, cut and drag give the selected part of the text as it is held.
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Marks the bracket at the cursor and its partner.
    void MarkBrackets();

    struct Edit {
        int position = -1;
        int removed = 0;
        int added = 0;
    };
    // The text at one undo step of the document. It is held only where it is not the shown
    // text with CR LF for every paragraph break; the shown text is known by its hash.
    struct Snapshot {
        qsizetype shownSize = -1;  // -1: nothing known
        size_t shownHash = 0;
        bool asShown = false;
        QString text;
    };
    // Brings m_strText in line with an edit of the document.
    void TakeDocumentEdit();
    // Where the screen position `shown` falls in m_strText.
    qsizetype TextOffset(qsizetype shown) const;
    // The screen positions [start, end) as held in m_strText.
    QString TextOfShownRange(int start, int end) const;
    void RecordSnapshot(int step);
    // m_strText as it was at `step`, when that step showed `shown`.
    bool RestoreSnapshot(int step, const QString& shown);

    QString m_strText;   // the text as set or typed
    QString m_strShown;  // the document's raw text that m_strText is shown as
    // The text at each undo step of the document, so that undo and redo give back the
    // line breaks as they were.
    std::vector<Snapshot> m_undoTexts;
    qsizetype m_nHeldChars = 0;  // in m_undoTexts
    Edit m_lastEdit;
    int m_nEdits = 0;  // document edits since the text was last brought in line
    bool m_bNewUndoStep = false;
    bool m_bSettingText = false;
    UINT m_nEventMask = 0;
    bool m_bCanUndo = false;
    bool m_bWantReturn = true;
    CSqlHighlighter* m_pHighlighter = nullptr;  // a child of the document
};
