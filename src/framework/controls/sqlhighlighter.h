#pragma once

#include <QPalette>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <utility>

class QTextDocument;

// Colours SQL in a text document for the eye only: keywords, strings, numbers and
// comments, in colours taken from a palette and made readable on its base colour. The
// text itself is never touched. It also finds the bracket that matches one at a
// position, skipping those inside strings, quoted names and comments.
class CSqlHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSqlHighlighter)
public:
    enum Kind { Plain, Keyword, String, Number, Comment };

    CSqlHighlighter(QTextDocument* document, const QPalette& palette);
    ~CSqlHighlighter() override;

    // Takes the colours of `palette` and colours the whole text again.
    void SetPalette(const QPalette& palette);
    QTextCharFormat Format(Kind kind) const { return m_formats[kind]; }

    // The positions of the bracket at or just before `position` and of its partner; the
    // partner is -1 when it has none; {-1, -1} when neither character is a bracket of
    // the code.
    std::pair<int, int> MatchBracket(int position) const;

    // Whether `word` is one of the SQL keywords coloured, case ignored.
    static bool IsKeyword(QStringView word);
    // A colour of `wanted`'s hue, as near to it as keeps a contrast of at least 4.5:1
    // (the usual level for text) against `base`.
    static QColor Readable(const QColor& wanted, const QColor& base);
    static double Contrast(const QColor& a, const QColor& b);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat m_formats[5];
};
