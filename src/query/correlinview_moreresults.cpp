// The further results of a statement: kept after the run, shown one at a time in the list.

#include "query/correlinview.h"

#include "common/guarded.h"
#include "framework/controls/listctrl.h"
#include "framework/controls/listmodel.h"
#include "framework/framewnd.h"
#include "query/statementpane.h"

#include <QLabel>

void COrrelinView::KeepResults(std::vector<ResultCopy> rest, const QString& firstPane, bool selection)
{
    // The old copies go before the empty check, so a run without further results leaves
    // GetResultCount() at 0 and both View commands disabled.
    m_results.clear();
    m_nResult = 0;
    m_bFirstKept = false;
    if (rest.empty())
        return;
    m_results.reserve(rest.size() + 1);
    // An empty entry holds the first result's place, so two further results make a count of 3 and
    // sit at indexes 1 and 2.
    m_results.emplace_back();
    for (ResultCopy& result : rest)
        m_results.push_back(std::move(result));
    m_strFirstPane = firstPane;
    m_bSelectionRun = selection;
}

void COrrelinView::ShowResult(int index)
{
    Guarded(kUnhandledError, [this, index] {
        // The menu commands pass m_nResult plus or minus 1 unchecked; a step past either end stops
        // here.
        if (index < 0 || index >= GetResultCount() || index == m_nResult || m_listResults == nullptr)
            return;
        // The first result exists only in the list until it is left, so it must be copied before
        // FillList replaces the rows. The flag limits this to once per run.
        if (m_nResult == 0 && !m_bFirstKept) {
            m_results[0] = ResultCopy::OfList(*m_listResults->Model());
            m_bFirstKept = true;
        }
        const ResultCopy& result = m_results[static_cast<size_t>(index)];
        result.FillList(*m_listResults, 3 * m_listResults->GetStringWidth(QStringLiteral("TEST")));
        m_nResult = index;
        m_staticColumns->setText(IntToString(result.Columns()));
        m_staticRows->setText(IntToString(result.Rows()));

        QString text = m_strFirstPane;
        if (index > 0) {
            switch (result.GetOutcome()) {
            case ResultCopy::Outcome::Rows: text = StatementPane::RowsText(result.Rows()); break;
            case ResultCopy::Outcome::Affected: text = StatementPane::AffectedText(result.Affected()); break;
            case ResultCopy::Outcome::Failed: text = QStringLiteral("Failed"); break;
            }
            // Positions are shown counting from 1: index 1 of 3 results passes 2 and 3.
            text = (m_bSelectionRun ? QStringLiteral("selection: ") : QString()) + text
                   + StatementPane::ResultOfText(index + 1, GetResultCount());
        }
        if (CFrameWnd* frame = GetParentFrame())
            frame->SetStatementText(text);
    });
}
