#pragma once

// Small document, view, frame and application classes for the framework's own tests.

#include "framework/afxres.h"
#include "framework/archive.h"
#include "framework/cmdui.h"
#include "framework/doctemplate.h"
#include "framework/document.h"
#include "framework/exceptions.h"
#include "framework/framewnd.h"
#include "framework/view.h"
#include "framework/winapp.h"

#include <QStringList>

#include <functional>
#include <stdexcept>

// What a test document does when it is stored.
// writeFailureCaught: a write that fails is caught by the document itself, which goes on
// (as a Serialize that treats a trailing part as optional would).
enum class StoreFault { none, fileException, otherException, abort, writeFailureCaught };

class KitDoc final : public CDocument {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            if (m_onStore)
                m_onStore();
            ar << m_strText;
            switch (m_fault) {
            case StoreFault::none:
                break;
            case StoreFault::fileException:
                throw CFileException(CFileException::diskFull, ar.GetFileName());
            case StoreFault::otherException:
                throw std::runtime_error("not the framework's");
            case StoreFault::abort:
                ar.Abort();
                break;
            case StoreFault::writeFailureCaught:
                break;
            }
            ar << m_strText;
            if (m_fault == StoreFault::writeFailureCaught) {
                try {
                    ar << QString(64 * 1024, QLatin1Char('t'));
                } catch (const CFileException&) {
                }
            }
        } else {
            ar >> m_strText;
            ar >> m_strSecond;
        }
    }
    BOOL OnNewDocument() override
    {
        ++m_nNew;
        if (!CDocument::OnNewDocument())
            return FALSE;
        m_strText.clear();
        return TRUE;
    }
    void DeleteContents() override
    {
        m_strText.clear();
        m_strSecond.clear();
    }
    void OnCloseDocument() override
    {
        ++m_nClose;
        CDocument::OnCloseDocument();
    }
    // Exposes the protected maps to the tests.
    using CCmdTarget::MapCommand;
    using CCmdTarget::MapUpdate;

    QString m_strText;
    QString m_strSecond;
    StoreFault m_fault = StoreFault::none;
    std::function<void()> m_onStore;  // runs while the save file is open
    int m_nNew = 0;
    int m_nClose = 0;
};

class KitView final : public CView {
public:
    void OnInitialUpdate() override { ++m_nInitialUpdates; }
    // Comparing with FALSE turns any nonzero BOOL into true.
    void OnShowWindow(BOOL show, UINT status) override { m_shows.append({show != FALSE, status}); }
    using CCmdTarget::MapCommand;
    using CCmdTarget::MapUpdate;

    int m_nInitialUpdates = 0;
    struct Show {
        bool shown;
        UINT status;
    };
    QList<Show> m_shows;
};

class KitFrame final : public CFrameWnd {
public:
    int OnCreate(CREATESTRUCT* cs) override
    {
        // The base creation runs first, so the forced failure strikes after it has done its work.
        if (CFrameWnd::OnCreate(cs) == -1 || m_bFailCreate)
            return -1;
        return 0;
    }
    using CCmdTarget::MapCommand;
    using CCmdTarget::MapUpdate;
    // Static because the template's factory makes the frame, leaving no instance to set
    // beforehand. It stays set for later frames until a test resets it.
    static inline bool m_bFailCreate = false;
};

// Maps New and Open as the program's application does.
class KitApp final : public CWinApp {
public:
    KitApp() : CWinApp(QStringLiteral("Orrelin"))
    {
        MapCommand(ID_FILE_NEW, [this] { OnFileNew(); });
        MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    }
    using CCmdTarget::MapCommand;
    using CCmdTarget::MapUpdate;
};

inline CSingleDocTemplate* MakeKitTemplate()
{
    return new CSingleDocTemplate(128, [] { return new KitDoc; }, [] { return new KitFrame; },
                                  [] { return new KitView; });
}
