#include "framework/dialogs/dialog.h"

#include "framework/controls/staticctrl.h"
#include "framework/dialogs/dataexchange.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/dialogs/dialogtemplate.h"
#include "framework/exceptions.h"
#include "framework/messageservice.h"
#include "framework/winapp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Keeps a stray exception of a handler out of the event loop.
template <class Body>
void Reporting(Body&& body)
{
    try {
        body();
    } catch (const CException& e) {
        e.ReportError();
    }
}

// Counts a change of the controls that the program makes itself.
class ProgramChange {
public:
    explicit ProgramChange(int& depth) : m_depth(depth) { ++m_depth; }
    ~ProgramChange() { --m_depth; }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

private:
    int& m_depth;
};

// Below this size a dialog is scrolled rather than made smaller.
constexpr qreal kMinFitPoints = 6.0;

}  // namespace

CDialog::CDialog(UINT templateId, QWidget* parent)
    : QDialog(parent != nullptr ? parent : AfxGetMainWnd()), m_nTemplateId(templateId)
{
}

CDialog::~CDialog() = default;

bool CDialog::Build()
{
    if (m_bBuilt)
        return true;
    CDialogTemplate form;
    try {
        form = CDialogTemplate::Load(m_nTemplateId);
    } catch (const CException&) {
        return false;
    }
    setWindowTitle(form.caption);
    // A dialog larger than the screen (a large font, a scaled screen) is made smaller to fit;
    // one that would be unreadable so is scrolled instead, every control within reach.
    const QSize room = RoomOnScreen();
    FitTemplate(form, room);
    const QSize size = form.SizeInPixels();
    QWidget* holder = this;
    if (size.width() > room.width() || size.height() > room.height()) {
        auto* area = new QScrollArea(this);
        area->setObjectName(QStringLiteral("dialogScroll"));
        area->setFrameShape(QFrame::NoFrame);
        holder = new QWidget;
        holder->setFixedSize(size);
        area->setWidget(holder);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        setFont(form.Font());
    }
    const QList<QWidget*> controls = form.Build(holder);
    if (holder == this) {
        setFixedSize(size);
    } else {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        setFixedSize(std::min(size.width() + bar, room.width()), std::min(size.height() + bar, room.height()));
        // The control that takes the focus is scrolled into view.
        auto* area = findChild<QScrollArea*>(QStringLiteral("dialogScroll"));
        connect(qApp, &QApplication::focusChanged, area, [area, holder](QWidget*, QWidget* now) {
            if (now != nullptr && holder->isAncestorOf(now))
                area->ensureWidgetVisible(now);
        });
    }
    for (QWidget* control : controls) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        const int id = GetDlgCtrlId(control);
        if (auto* notifying = qobject_cast<CStatic*>(control); notifying != nullptr && id != -1) {
            connect(notifying, &CStatic::Clicked, this, [this, id] { OnChildButton(id); });
            continue;
        }
        if (button == nullptr || id == -1)
            continue;
        connect(button, &QAbstractButton::clicked, this, [this, id] {
            if (id == IDOK)
                Reporting([this] { OnOK(); });
            else if (id == IDCANCEL)
                Reporting([this] { OnCancel(); });
            else
                OnChildButton(id);
        });
        if (button->isCheckable())
            NotifyChangesAsClicks(button, id);
    }
    m_bBuilt = true;
    return true;
}

void CDialog::NotifyChangesAsClicks(QAbstractButton* button, int id)
{
    // A check or radio button changed other than by a click (the accessible Toggle action
    // calls toggle(), which emits no click) tells the dialog as a click does. A click
    // changes the button between its press and its release and is told by `clicked`; a
    // radio button turned off because another of its group came on is not told, nor a
    // change the program makes while the dialog initialises or exchanges its data.
    const auto pressed = std::make_shared<bool>(false);
    connect(button, &QAbstractButton::pressed, this, [pressed] { *pressed = true; });
    connect(button, &QAbstractButton::released, this, [pressed] { *pressed = false; });
    const bool radio = button->autoExclusive() || (button->group() != nullptr && button->group()->exclusive());
    connect(button, &QAbstractButton::toggled, this, [this, pressed, radio, id](bool checked) {
        if (*pressed || m_nProgramChanges > 0 || (radio && !checked))
            return;
        OnChildButton(id);
    });
}

QSize CDialog::RoomOnScreen() const
{
    const QWidget* anchor = parentWidget() != nullptr ? parentWidget()->window() : this;
    QScreen* screen = anchor->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The window manager's frame is not known before the first show: room for a title bar
    // and borders.
    const int title = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this),
                               fontMetrics().height() + 4);
    const QSize available = screen->availableGeometry().size();
    return QSize(std::max(1, available.width() - title / 2), std::max(1, available.height() - 2 * title));
}

void CDialog::FitTemplate(CDialogTemplate& form, const QSize& room)
{
    // Text metrics do not scale exactly with the points: a few steps find the size.
    for (int step = 0; step < 6; ++step) {
        const QSize size = form.SizeInPixels();
        if (size.width() <= room.width() && size.height() <= room.height())
            return;
        const qreal share = std::min(qreal(room.width()) / size.width(), qreal(room.height()) / size.height());
        const qreal scale = form.scale * share * 0.98;
        if (scale * form.pointSize < kMinFitPoints) {
            form.scale = 1.0;  // scrolled at its own size instead
            return;
        }
        form.scale = scale;
    }
    if (form.SizeInPixels().width() > room.width() || form.SizeInPixels().height() > room.height())
        form.scale = 1.0;
}

int CDialog::DoModal()
{
    if (!Build())
        return -1;
    CDialogAnswerer* answerer = CDialogAnswerer::Current();
    if (answerer == nullptr && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return IDCANCEL;
    m_bEnded = false;
    setResult(0);
    {
        const ProgramChange change(m_nProgramChanges);
        OnInitDialog();
    }
    if (m_bEnded)
        return m_nResult;
    if (answerer != nullptr) {
        answerer->opened += m_nTemplateId;
        answerer->captions += windowTitle();
        QPointer<CDialog> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self != nullptr && CDialogAnswerer::Current() != nullptr)
                CDialogAnswerer::Current()->Serve(*self);
        });
    }
    return exec();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

// A dialog without exchanged members needs no override: the empty exchange succeeds, and OnOK goes
// straight on to EndDialog.
void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    m_bEnded = true;
    m_nResult = result;
    // Calls the base done directly, since accept and reject are overridden to call OnOK and
    // OnCancel, and going through reject would lead from OnCancel back to itself.
    QDialog::done(result);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    const ProgramChange change(m_nProgramChanges);
    return RunDataExchange(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

QString CDialog::GetDlgItemText(int id) const
{
    return GetControlText(GetDlgItem(id));
}

void CDialog::SetDlgItemText(int id, const QString& text)
{
    SetControlText(GetDlgItem(id), text);
}

int CDialog::MessageBox(const QString& text, const QString& caption, UINT type)
{
    return WndMessageBox(this, text, caption, type);
}

void CDialog::accept()
{
    Reporting([this] { OnOK(); });
}

void CDialog::reject()
{
    Reporting([this] { OnCancel(); });
}

void CDialog::OnChildButton(int id)
{
    Reporting([this, id] { OnCmdMsg(static_cast<UINT>(id), nullptr); });
}
