#include "framework/controls/richeditctrl.h"

#include "framework/controls/sqlhighlighter.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace {

// A line break typed or pasted, as the text holds it.
const QString kTypedLineBreak = QStringLiteral("\r\n");

// Texts held for undo, in characters; undo further back gives every line break as typed.
constexpr qsizetype kMaxHeldChars = qsizetype(1) << 22;

// Text shown by the document, with its paragraph breaks as typed ones.
QString WithTypedBreaks(QString shown)
{
    return shown.replace(QChar(QChar::ParagraphSeparator), kTypedLineBreak);
}

// How many characters of `text` from `i` the document shows as one: a CR LF pair is one
// paragraph break there, like a lone CR or LF.
qsizetype ShownAsOne(const QString& text, qsizetype i)
{
    return text.at(i) == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n' ? 2 : 1;
}

// The document's report of an edit, when it really is what turned `before` into `after`
// (after setting a whole text it counts the document's closing paragraph break too).
bool EditMatches(int position, int removed, int added, const QString& before, const QString& after)
{
    if (position < 0 || removed < 0 || added < 0 || position + removed > before.size()
        || position + added > after.size() || before.size() - removed != after.size() - added)
        return false;
    return QStringView(before).left(position) == QStringView(after).left(position)
           && QStringView(before).mid(position + removed) == QStringView(after).mid(position + added);
}

// Holds a flag raised for a scope.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

}  // namespace

CRichEditCtrl::CRichEditCtrl(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves through the dialog's controls as it does in a form.
    setTabChangesFocus(true);
    RecordSnapshot(0);
    connect(this, &QPlainTextEdit::undoAvailable, this, [this](bool available) { m_bCanUndo = available; });
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        m_lastEdit = {position, removed, added};
        ++m_nEdits;
    });
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { m_bNewUndoStep = true; });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_bSettingText)
            TakeDocumentEdit();
        if ((m_nEventMask & ENM_CHANGE) != 0)
            emit change();
    });
}

CRichEditCtrl::~CRichEditCtrl() = default;

void CRichEditCtrl::SetWindowText(const QString& text)
{
    m_strText = text;
    {
        // Held first: the change notification that setting raises reads the new text.
        const FlagScope setting(m_bSettingText);
        setPlainText(text);
    }
    m_strShown = document()->toRawText();
    m_nEdits = 0;
    m_bNewUndoStep = false;
    m_undoTexts.clear();
    m_nHeldChars = 0;
    RecordSnapshot(document()->availableUndoSteps());
}

void CRichEditCtrl::ReplaceText(const QString& text)
{
    // The snapshot of the step before holds the text as it was, CR LF and all: undo gives
    // that back rather than what the document shows.
    m_strText = text;
    {
        const FlagScope setting(m_bSettingText);
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        cursor.endEditBlock();
    }
    m_strShown = document()->toRawText();
    m_nEdits = 0;
    m_bNewUndoStep = false;
    RecordSnapshot(document()->availableUndoSteps());
}

void CRichEditCtrl::TakeDocumentEdit()
{
    const QString shown = document()->toRawText();
    const int steps = document()->availableUndoSteps();
    const bool newStep = std::exchange(m_bNewUndoStep, false);
    const int edits = std::exchange(m_nEdits, 0);
    if (shown != m_strShown) {
        // Undo or redo goes back to a text held before.
        if (newStep || !document()->isUndoRedoEnabled() || !RestoreSnapshot(steps, shown)) {
            qsizetype start = 0;
            qsizetype oldEnd = m_strShown.size();
            qsizetype newEnd = shown.size();
            if (edits == 1 && EditMatches(m_lastEdit.position, m_lastEdit.removed, m_lastEdit.added, m_strShown, shown)) {
                start = m_lastEdit.position;
                oldEnd = start + m_lastEdit.removed;
                newEnd = start + m_lastEdit.added;
            } else {
                while (start < oldEnd && start < newEnd && m_strShown.at(start) == shown.at(start))
                    ++start;
                while (oldEnd > start && newEnd > start && m_strShown.at(oldEnd - 1) == shown.at(newEnd - 1)) {
                    --oldEnd;
                    --newEnd;
                }
            }
            const QString inserted = WithTypedBreaks(shown.mid(start, newEnd - start));
            QString before = m_strText.left(TextOffset(start));
            const QString after = m_strText.mid(TextOffset(oldEnd));
            // A lone CR and a lone LF brought together would read as one line break: the CR
            // becomes CR LF, so that the text keeps the two breaks the box shows.
            if (inserted.isEmpty() && before.endsWith(u'\r') && after.startsWith(u'\n'))
                before += u'\n';
            m_strText = before + inserted + after;
        }
        m_strShown = shown;
    }
    RecordSnapshot(steps);
}

void CRichEditCtrl::RecordSnapshot(int step)
{
    if (step < 0)
        return;
    const auto index = static_cast<size_t>(step);
    if (m_undoTexts.size() <= index)
        m_undoTexts.resize(index + 1);
    Snapshot& snapshot = m_undoTexts[index];
    m_nHeldChars -= snapshot.text.size();
    snapshot.shownSize = m_strShown.size();
    snapshot.shownHash = qHash(m_strShown);
    snapshot.asShown = m_strText == WithTypedBreaks(m_strShown);
    snapshot.text = snapshot.asShown ? QString() : m_strText;
    m_nHeldChars += snapshot.text.size();
    for (size_t i = 0; m_nHeldChars > kMaxHeldChars && i < m_undoTexts.size(); ++i) {
        if (i != index) {
            m_nHeldChars -= m_undoTexts[i].text.size();
            m_undoTexts[i] = Snapshot{};
        }
    }
}

bool CRichEditCtrl::RestoreSnapshot(int step, const QString& shown)
{
    if (step < 0 || static_cast<size_t>(step) >= m_undoTexts.size())
        return false;
    const Snapshot& snapshot = m_undoTexts[static_cast<size_t>(step)];
    if (snapshot.shownSize != shown.size() || snapshot.shownHash != qHash(shown))
        return false;
    m_strText = snapshot.asShown ? WithTypedBreaks(shown) : snapshot.text;
    return true;
}

qsizetype CRichEditCtrl::TextOffset(qsizetype shown) const
{
    qsizetype offset = 0;
    for (qsizetype i = 0; i < shown && offset < m_strText.size(); ++i)
        offset += ShownAsOne(m_strText, offset);
    return offset;
}

QString CRichEditCtrl::TextOfShownRange(int start, int end) const
{
    const qsizetype from = TextOffset(start);
    return m_strText.mid(from, TextOffset(end) - from);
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

BOOL CRichEditCtrl::CanPaste() const
{
    return canPaste() ? TRUE : FALSE;
}

void CRichEditCtrl::GetSel(long& start, long& end) const
{
    const QTextCursor cursor = textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

QString CRichEditCtrl::GetSelText() const
{
    const QTextCursor cursor = textCursor();
    return TextOfShownRange(cursor.selectionStart(), cursor.selectionEnd());
}

void CRichEditCtrl::SetSel(long start, long end)
{
    QTextCursor cursor = textCursor();
    const long length = document()->characterCount() - 1;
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

QMimeData* CRichEditCtrl::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    data->setText(TextOfShownRange(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void CRichEditCtrl::SetSqlStyle()
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont current = font();
    if (current.pointSizeF() > 0)
        fixed.setPointSizeF(current.pointSizeF());
    else if (current.pixelSize() > 0)
        fixed.setPixelSize(current.pixelSize());
    fixed.setStyleHint(QFont::Monospace);
    setFont(fixed);
    if (m_pHighlighter == nullptr) {
        m_pHighlighter = new CSqlHighlighter(document(), palette());
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CRichEditCtrl::MarkBrackets);
        // A text set or typed may pair or part the brackets around the cursor.
        connect(this, &QPlainTextEdit::textChanged, this, &CRichEditCtrl::MarkBrackets);
    }
    MarkBrackets();
}

void CRichEditCtrl::MarkBrackets()
{
    if (m_pHighlighter == nullptr)
        return;
    const QTextCursor cursor = textCursor();
    QList<QTextEdit::ExtraSelection> marks;
    if (!cursor.hasSelection()) {
        const auto [at, partner] = m_pHighlighter->MatchBracket(cursor.position());
        // The selection colour, faint enough that the bracket stays readable on it.
        QColor matched = palette().color(QPalette::Highlight);
        matched.setAlpha(90);
        for (const int position : {at, partner}) {
            if (position < 0)
                continue;
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(document());
            mark.cursor.setPosition(position);
            mark.cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
            mark.format.setBackground(matched);
            if (partner < 0)
                mark.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);  // none to pair with
            marks.append(mark);
        }
    }
    setExtraSelections(marks);
}

void CRichEditCtrl::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (m_pHighlighter != nullptr && event->type() == QEvent::PaletteChange) {
        m_pHighlighter->SetPalette(palette());
        MarkBrackets();
    }
}

void CRichEditCtrl::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool shifted = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    if (isReturn && (!m_bWantReturn || isReadOnly()) && (event->modifiers() == Qt::NoModifier || shifted)) {
        event->ignore();
        return;
    }
    if (isReturn && shifted) {
        // Shift+Return breaks the line like Return, not with a line separator of its own.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
