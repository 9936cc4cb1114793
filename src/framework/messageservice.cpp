/*
 * Turns a request for a message box into an answer code. The public calls fill a MessageBoxRecord,
 * splitting the type bits into button set and icon, and Show passes it to the innermost recorder
 * or, without one, to the screen. On screen it becomes a modal QMessageBox, or a logged warning
 * with a fixed answer under the offscreen platform. The current recorder is shared state that
 * beeps consult too, so recorders have to be destroyed in the reverse order of their construction.
 */
#include "framework/messageservice.h"

#include "framework/afxres.h"
#include "framework/stringtable.h"
#include "framework/winapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Not owned: a recorder puts itself here on construction and puts its predecessor back on
// destruction.
CMessageRecorder* g_pRecorder = nullptr;

// The recorder's last resort. It differs from UnattendedAnswer: MB_YESNOCANCEL gives IDYES here
// but IDCANCEL there.
int FirstButtonAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

// Under the offscreen platform nobody can answer a real box: take the answer that loses
// nothing and say what would have been shown.
int UnattendedAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    // Button sets not named above land here too, matching the single OK button ShowOnScreen builds
    // for them.
    default:
        return IDOK;
    }
}

// Compares the whole value, so the caller has to mask the icon bits out of the type first.
QMessageBox::Icon ToQtIcon(UINT icon)
{
    switch (icon) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// On X, Qt gives a window whose title is empty the program's name; an empty caption
// asked for shows none.
void ClearWindowName(QWidget& window)
{
    // Null when Qt runs on another platform than X, where there are no such properties to clear.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return;
    xcb_connection_t* c = x11->connection();
    // winId() creates the native window if need be, so the properties can be set before the box is
    // shown.
    const auto id = static_cast<xcb_window_t>(window.winId());
    auto atom = [c](const char* name) -> xcb_atom_t {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    };
    // Replacing with zero length leaves the property present but empty. Both names are written
    // because window managers fall back to WM_NAME.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, 0, "");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    // xcb buffers requests; the flush sends them now.
    xcb_flush(c);
}

int ShowOnScreen(const MessageBoxRecord& box)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        qWarning("message box not shown (offscreen): %s", qPrintable(box.text));
        return UnattendedAnswer(box.type);
    }
    QMessageBox mb(ToQtIcon(box.icon), box.caption, box.text, QMessageBox::NoButton, box.owner);
    struct Button {
        QMessageBox::StandardButton button;
        int answer;
    };
    // Order matters: the front button becomes the default, and the back one decides the answer
    // when the box is closed without a button.
    QList<Button> buttons;
    switch (box.type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        buttons = {{QMessageBox::Ok, IDOK}};
        break;
    }
    for (const Button& b : buttons)
        mb.addButton(b.button);
    mb.setDefaultButton(buttons.front().button);
    if (buttons.size() > 1 && buttons.back().answer == IDCANCEL)
        mb.setEscapeButton(QMessageBox::Cancel);
    if (box.caption.isEmpty())
        ClearWindowName(mb);
    const int pressed = mb.exec();
    // exec() returns Qt's button value, which is mapped back to the ID the caller expects.
    for (const Button& b : buttons) {
        if (pressed == b.button)
            return b.answer;
    }
    // Closed without a button: Cancel where there is one, else the only/last choice.
    return buttons.back().answer == IDCANCEL || buttons.size() == 1 ? buttons.back().answer : IDNO;
}

int Show(const MessageBoxRecord& box)
{
    // Tested before the platform, so a recorder also receives the boxes of an offscreen run.
    if (g_pRecorder != nullptr)
        return g_pRecorder->Record(box);
    return ShowOnScreen(box);
}

}  // namespace

CMessageRecorder::CMessageRecorder() : m_pPrevious(g_pRecorder)
{
    g_pRecorder = this;
}

CMessageRecorder::~CMessageRecorder()
{
    g_pRecorder = m_pPrevious;
}

CMessageRecorder* CMessageRecorder::Current()
{
    return g_pRecorder;
}

int CMessageRecorder::Record(const MessageBoxRecord& box)
{
    // Stored before answering, so the `answer` callback already finds this box at the end of
    // `boxes`.
    boxes.append(box);
    // Queued answers are used up: with {IDNO, IDYES} the first box gets IDNO, the second IDYES,
    // and the third goes on to the callback.
    if (!answers.isEmpty())
        return answers.takeFirst();
    if (answer)
        return answer(box);
    return FirstButtonAnswer(box.type);
}

void CMessageRecorder::Clear()
{
    // The `answer` callback stays installed; the recorded data and the queue are emptied.
    boxes.clear();
    answers.clear();
    beeps = 0;
    beepTypes.clear();
}

QString AfxGetAppTitle()
{
    if (CWinApp* app = AfxGetApp(); app != nullptr && !app->m_pszAppName.isEmpty())
        return app->m_pszAppName;
    // Reached without an application object or with an unnamed one; Qt's application name is the
    // last fallback.
    const QString title = AfxLoadString(AFX_IDS_APP_TITLE);
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

int AfxMessageBox(const QString& text, UINT type, UINT helpId)
{
    MessageBoxRecord box;
    box.text = text;
    box.caption = AfxGetAppTitle();
    // Bits outside the two masks are not carried into the record.
    box.type = type & MB_TYPEMASK;
    box.icon = type & MB_ICONMASK;
    // The framework's rule: a plain OK box without an icon warns.
    if (box.type == MB_OK && box.icon == 0)
        box.icon = MB_ICONEXCLAMATION;
    box.owner = AfxGetMainWnd();
    box.helpId = helpId;
    return Show(box);
}

int AfxMessageBox(UINT stringId, UINT type, UINT helpId)
{
    // A help context of -1 means "the message's own number".
    return AfxMessageBox(AfxLoadString(stringId), type, helpId == UINT(-1) ? stringId : helpId);
}

int WndMessageBox(QWidget* owner, const QString& text, const QString& caption, UINT type)
{
    MessageBoxRecord box;
    box.text = text;
    box.caption = caption.isNull() ? AfxGetAppTitle() : caption;
    box.type = type & MB_TYPEMASK;
    box.icon = type & MB_ICONMASK;
    box.owner = owner;
    return Show(box);
}

void MessageBeep(UINT type)
{
    // The type matters to the recorder alone; the real beep has no variants.
    if (g_pRecorder != nullptr) {
        ++g_pRecorder->beeps;
        g_pRecorder->beepTypes.append(type);
        return;
    }
    QApplication::beep();
}
