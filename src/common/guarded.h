#pragma once

#include "framework/exceptions.h"

#include <new>
#include <type_traits>
#include <utility>

// Reports a caught framework exception: one box for the five reported kinds (by exact
// run-time class name), none for any other kind. Never throws.
void ReportException(const CException& e) noexcept;

// Shows a handler's catch-all text for an exception that is not the framework's.
void ReportUnhandled(const char* catchAllText) noexcept;

inline constexpr const char kUnhandledError[] = "Unhandled Error ";      // views, app, dialogs
inline constexpr const char kUnhandledErrorDoc[] = "Unhandled Error";    // the document

// The guarded handler shape: the whole body in one protected block; a framework
// exception goes to ReportException, an allocation failure is reported as the
// framework's memory exception, anything else shows `catchAllText`. Returns whether
// the body completed.
template <class Body>
bool Guarded(const char* catchAllText, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const CException& e) {
        ReportException(e);
    } catch (const std::bad_alloc&) {
        ReportException(CMemoryException());
    } catch (...) {
        ReportUnhandled(catchAllText);
    }
    return false;
}

// Same, for a body with a result: `failResult` after a caught exception.
template <class R, class Body>
R GuardedResult(const char* catchAllText, R failResult, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (const CException& e) {
        ReportException(e);
    } catch (const std::bad_alloc&) {
        ReportException(CMemoryException());
    } catch (...) {
        ReportUnhandled(catchAllText);
    }
    return failResult;
}
