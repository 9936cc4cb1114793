// The Tables list read again: after a statement that may have changed the catalog, and
// on demand (the document's Refresh Tables).

#include "query/correlinview.h"

#include "common/guarded.h"
#include "document/correlindoc.h"
#include "framework/controls/combobox.h"

#include <QByteArrayView>

#include <cctype>

namespace {

// The statement from `i` on, past blanks, "--" line comments and "/* */" comments.
size_t SkipBlanksAndComments(std::string_view text, size_t i)
{
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c) != 0) {
            ++i;
        } else if (text.substr(i, 2) == "--") {
            // A line comment ends after its newline: in "-- x\nDROP" the scan goes on at index 5,
            // the D. Without a newline the comment takes the rest of the text, and the loop ends
            // with i at the size.
            const size_t end = text.find('\n', i);
            i = end == std::string_view::npos ? text.size() : end + 1;
        } else if (text.substr(i, 2) == "/*") {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? text.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

bool COrrelinView::ChangesCatalog(std::string_view statement)
{
    const size_t start = SkipBlanksAndComments(statement, 0);
    size_t end = start;
    while (end < statement.size()
           && (std::isalnum(static_cast<unsigned char>(statement[end])) != 0 || statement[end] == '_'))
        ++end;
    const QByteArrayView word(statement.data() + start, static_cast<qsizetype>(end - start));
    for (const char* keyword : {"CREATE", "DROP", "ALTER", "RENAME"}) {
        if (word.compare(QByteArrayView(keyword), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void COrrelinView::RefreshTablesAfter(std::string_view statement)
{
    Guarded(kUnhandledError, [this, statement] {
        if (!ChangesCatalog(statement))
            return;
        if (COrrelinDoc* doc = GetDocument())
            doc->RefreshTables();
    });
}

void COrrelinView::RefillTableList()
{
    Guarded(kUnhandledError, [this] {
        if (m_comboTables == nullptr)
            return;
        // Read before the refill, because the choice is found again by its text: its index may
        // shift when tables come or go.
        const QString chosen = m_comboTables->GetWindowText();
        FillTableList();
        const int index = chosen.isEmpty() ? -1 : m_comboTables->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_comboTables->SetCurSel(index);
    });
}
