#include "common/guarded.h"

#include "framework/messageservice.h"

#include <cstring>

namespace {

// The kinds that tell the user about themselves, by exact run-time class name. A kind
// derived from one of them answers its own name and is not shown.
constexpr const char* kReportedKinds[] = {
    "CFileException", "CDBException", "CMemoryException", "CArchiveException", "CNotSupportedException",
};

}  // namespace

void ReportException(const CException& e) noexcept
{
    try {
        const char* kind = e.GetRuntimeClassName();
        if (kind == nullptr)
            return;
        bool reported = false;
        for (const char* name : kReportedKinds) {
            if (!reported && std::strcmp(kind, name) == 0) {
                e.ReportError(MB_OK, 0);
                reported = true;
            }
        }
    } catch (...) {
        // The reporter is the end of the failure path: nothing leaves it.
    }
}

void ReportUnhandled(const char* catchAllText) noexcept
{
    try {
        AfxMessageBox(QString::fromLatin1(catchAllText != nullptr ? catchAllText : kUnhandledError), MB_OK);
    } catch (...) {
    }
}
