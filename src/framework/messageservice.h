#pragma once

#include "framework/afx.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// What one message box showed (or would have shown, under the recorder).
struct MessageBoxRecord {
    QString text;
    QString caption;        // as shown: empty only when an empty caption was asked for
    UINT type = MB_OK;      // button set (MB_TYPEMASK part)
    UINT icon = 0;          // MB_ICON* part, 0 for none
    QWidget* owner = nullptr;
    UINT helpId = 0;
};

// Installed by tests: every box is recorded instead of shown, and answered by
// `answers` (front first), else by `answer`, else IDOK / IDYES for the first button.
class CMessageRecorder final {
public:
    CMessageRecorder();
    ~CMessageRecorder();
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    static CMessageRecorder* Current();

    QList<MessageBoxRecord> boxes;
    QList<int> answers;
    std::function<int(const MessageBoxRecord&)> answer;
    int beeps = 0;
    QList<UINT> beepTypes;

    int Record(const MessageBoxRecord& box);
    void Clear();

private:
    CMessageRecorder* m_pPrevious;  // recorders nest; the innermost one answers
};

// Without a recorder, under the offscreen platform (where nobody could answer), no box
// runs: the answer that loses nothing is returned (IDOK, IDCANCEL, or IDNO for Yes/No).

// Shows a box owned by the main window with the application title as caption; an
// MB_OK box that names no icon gets the exclamation icon.
int AfxMessageBox(const QString& text, UINT type = MB_OK, UINT helpId = 0);
// Same, with a text from the string table.
int AfxMessageBox(UINT stringId, UINT type = MB_OK, UINT helpId = (UINT)-1);

// A window's own box: owned by `owner`, no icon added. No caption given (a null QString,
// the default) means the application title; an empty but not null one
// (QStringLiteral("")) asks for an empty caption, and the box shows none.
int WndMessageBox(QWidget* owner, const QString& text, const QString& caption = QString(),
                  UINT type = MB_OK);

void MessageBeep(UINT type);

// The application title used as caption ("Orrelin" once the application exists).
QString AfxGetAppTitle();
