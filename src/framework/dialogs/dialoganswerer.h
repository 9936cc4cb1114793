#pragma once

#include "framework/afx.h"

#include <QList>
#include <QString>

#include <functional>

class CDialog;

// Answers modal dialogs in tests, as CMessageRecorder answers message boxes. While one
// is installed, every CDialog::DoModal runs its real modal loop, and as soon as the loop
// runs the front answer is taken from `answers` and called with the open dialog; the
// answer fills controls (found by id with GetDlgItem) and ends the dialog, for instance
// by clicking its OK button or calling OnOK. When the dialog is still open after an
// answer (a refused input, say), the next answer is called with it. When no answer is
// left for an open dialog, it is cancelled (EndDialog(IDCANCEL)) and counted in
// `unanswered` - unless `cancelWhenUnanswered` is false, which leaves it running for the
// test's own timers.
//
// Without an answerer, under the offscreen platform (where nobody could answer), DoModal
// does not block: it returns IDCANCEL at once and counts nothing.
class CDialogAnswerer final {
public:
    using Answer = std::function<void(CDialog&)>;

    CDialogAnswerer();
    ~CDialogAnswerer();
    CDialogAnswerer(const CDialogAnswerer&) = delete;
    CDialogAnswerer& operator=(const CDialogAnswerer&) = delete;

    static CDialogAnswerer* Current();

    QList<Answer> answers;
    bool cancelWhenUnanswered = true;
    // Every dialog opened while installed, in order: its template id and caption.
    QList<UINT> opened;
    QList<QString> captions;
    int unanswered = 0;

    // Called by DoModal once the modal loop runs.
    void Serve(CDialog& dialog);

private:
    CDialogAnswerer* m_pPrevious;
};
