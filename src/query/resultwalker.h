#pragma once

#include "query/resultcopy.h"

#include <sql.h>

#include <vector>

class CancelGate;

// The results a statement has after its first, read on the run's worker (no Qt object is
// touched) once the first is listed: each with its columns and rows, or the rows it
// affected. A cancel stops the walk; the results read so far are kept.
class ResultWalker final {
public:
    ResultWalker(SQLHSTMT statement, CancelGate& gate) : m_hStmt(statement), m_gate(gate) {}
    ResultWalker(const ResultWalker&) = delete;
    ResultWalker& operator=(const ResultWalker&) = delete;

    // Every further result, in order; a result that fails ends the walk as a failed one.
    std::vector<ResultCopy> ReadRest();

private:
    // The rowset bindings of the first result point into buffers that are gone.
    void Unbind();
    void ReadRows(ResultCopy& result, SQLSMALLINT columns);

    SQLHSTMT m_hStmt;
    CancelGate& m_gate;
};
