#pragma once

#include <QString>

#include <memory>

class CFrameWnd;
class COrrelinDoc;
class COrrelinView;
class CWinApp;

// The query view as the program hosts it: application object, frame with a status bar,
// document, and the view in the frame's first pane, offscreen.
class BenchHost final {
public:
    BenchHost();
    ~BenchHost();
    BenchHost(const BenchHost&) = delete;
    BenchHost& operator=(const BenchHost&) = delete;

    // The view's own initial update, then its Connect to `dsn`.
    bool Connect(const QString& dsn);
    COrrelinView* View() const { return m_pView; }
    COrrelinDoc* Document() const { return m_pDoc.get(); }

private:
    std::unique_ptr<CWinApp> m_pApp;
    std::unique_ptr<COrrelinDoc> m_pDoc;
    CFrameWnd* m_pFrame = nullptr;
    COrrelinView* m_pView = nullptr;
};
