#include "framework/controls/richeditctrl.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QTextCursor>

CRichEditCtrl::CRichEditCtrl(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves through the dialog's controls as it does in a form.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool available) { m_bCanUndo = available; });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if ((m_nEventMask & ENM_CHANGE) != 0)
            emit change();
    });
}

CRichEditCtrl::~CRichEditCtrl() = default;

QString CRichEditCtrl::GetWindowText() const
{
    return toPlainText();
}

void CRichEditCtrl::SetWindowText(const QString& text)
{
    setPlainText(text);
}

int CRichEditCtrl::GetWindowTextLength() const
{
    return static_cast<int>(toPlainText().size());
}

UINT CRichEditCtrl::SetEventMask(UINT mask)
{
    const UINT old = m_nEventMask;
    m_nEventMask = mask;
    return old;
}

QColor CRichEditCtrl::SetBackgroundColor(BOOL useSystem, const QColor& color)
{
    const QColor old = BackgroundColor();
    QPalette pal = palette();
    pal.setColor(QPalette::Base, useSystem ? QPalette().color(QPalette::Base) : color);
    setPalette(pal);
    return old;
}

QColor CRichEditCtrl::BackgroundColor() const
{
    return palette().color(QPalette::Base);
}

BOOL CRichEditCtrl::CanUndo() const
{
    return m_bCanUndo && !isReadOnly() ? TRUE : FALSE;
}

void CRichEditCtrl::Undo()
{
    undo();
}

void CRichEditCtrl::Cut()
{
    cut();
}

void CRichEditCtrl::Copy()
{
    copy();
}

void CRichEditCtrl::Paste()
{
    paste();
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    const QTextCursor cursor = textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void CRichEditCtrl::SetSel(long start, long end)
{
    QTextCursor cursor = textCursor();
    const long length = GetWindowTextLength();
    auto clamp = [length](long pos) { return pos < 0 || pos > length ? length : pos; };
    cursor.setPosition(static_cast<int>(clamp(start)));
    cursor.setPosition(static_cast<int>(clamp(end)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void CRichEditCtrl::SetReadOnly(BOOL readOnly)
{
    setReadOnly(readOnly != FALSE);
}

void CRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    if (source != nullptr && source->hasText())
        insertPlainText(source->text());
}

void CRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && (!m_bWantReturn || isReadOnly()) && event->modifiers() == Qt::NoModifier) {
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
