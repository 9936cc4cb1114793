/*
 * Keeps the installed answerers as a stack: the constructor puts the new one on top and the
 * destructor restores the previous one, so they must be destroyed in reverse order.
 */
#include "framework/dialogs/dialoganswerer.h"

#include "framework/dialogs/dialog.h"

#include <QPointer>
#include <QTimer>

namespace {
CDialogAnswerer* g_pAnswerer = nullptr;
}

CDialogAnswerer::CDialogAnswerer() : m_pPrevious(g_pAnswerer)
{
    g_pAnswerer = this;
}

CDialogAnswerer::~CDialogAnswerer()
{
    g_pAnswerer = m_pPrevious;
}

CDialogAnswerer* CDialogAnswerer::Current()
{
    return g_pAnswerer;
}

void CDialogAnswerer::Serve(CDialog& dialog)
{
    if (!dialog.isVisible())
        return;
    if (answers.isEmpty()) {
        if (cancelWhenUnanswered) {
            ++unanswered;
            dialog.EndDialog(IDCANCEL);
        }
        return;
    }
    // Taken out of the list before it is called, because an answer may open another dialog that
    // needs the next one.
    const Answer answer = answers.takeFirst();
    QPointer<CDialog> self(&dialog);
    answer(dialog);
    // Still open (the answer was refused, or left it open): the next answer gets it.
    if (self != nullptr && self->isVisible()) {
        QTimer::singleShot(0, self, [self] {
            if (self != nullptr && CDialogAnswerer::Current() != nullptr)
                CDialogAnswerer::Current()->Serve(*self);
        });
    }
}
