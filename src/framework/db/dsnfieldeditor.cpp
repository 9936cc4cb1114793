/*
 * Wraps one setting in a single control and translates between that control and an optional
 * string, where nullopt means the key is absent. The constructor makes one of m_pCheck, m_pChoice
 * and m_pLine and leaves the other two null; later methods find out what they serve by testing
 * these pointers. SetValue loads the stored state, user input is announced through Changed, and
 * Value gives back what to write, while TestValue and Problem serve a test connection and
 * validation.
 */
#include "framework/db/dsnfieldeditor.h"

#include "common/guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

CDsnFieldEditor::CDsnFieldEditor(const DsnField& field, QWidget* parent) : QWidget(parent), m_field(field)
{
    using Kind = DsnField::Kind;
    setObjectName(QStringLiteral("field_") + field.key);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (field.kind) {
    case Kind::YesNo:
        m_pCheck = new QCheckBox(this);
        m_pInput = m_pCheck;
        // A check box cannot show "not set", so a toggle is remembered here for Value to tell a
        // chosen "0" from an absent key.
        connect(m_pCheck, &QCheckBox::toggled, this, [this] {
            m_bTouched = true;
            emit Changed();
        });
        break;
    case Kind::Choice: {
        m_pChoice = new QComboBox(this);
        const QString unset = field.driverDefault.isEmpty()
                                  ? QStringLiteral("(the driver's default)")
                                  : QStringLiteral("(the driver's default, %1)").arg(field.driverDefault);
        // Entry 0 stands for "not set" and must stay first: SetValue and Value rely on its index.
        // The signal is connected after the list is filled, so adding the entries emits no
        // Changed.
        m_pChoice->addItem(unset);
        m_pChoice->addItems(field.choices);
        m_pInput = m_pChoice;
        connect(m_pChoice, &QComboBox::currentIndexChanged, this, &CDsnFieldEditor::Changed);
        break;
    }
    default:
        m_pLine = new QLineEdit(this);
        m_pInput = m_pLine;
        // A validator restrains typing only; text set by SetValue is not refused, which is why
        // Problem checks again.
        if (field.kind == Kind::Port)
            m_pLine->setValidator(new QIntValidator(1, 65535, m_pLine));
        else if (field.kind == Kind::Number)
            m_pLine->setValidator(new QIntValidator(0, INT_MAX, m_pLine));
        if (field.kind == Kind::Password) {
            m_pLine->setEchoMode(QLineEdit::Password);
            m_pLine->setPlaceholderText(QStringLiteral("asked at login when not stored"));
        } else if (!field.driverDefault.isEmpty()) {
            m_pLine->setPlaceholderText(QStringLiteral("default %1").arg(field.driverDefault));
        } else if (field.kind == Kind::Host) {
            m_pLine->setPlaceholderText(QStringLiteral("host name or address"));
        }
        connect(m_pLine, &QLineEdit::textChanged, this, &CDsnFieldEditor::Changed);
        break;
    }
    layout->addWidget(m_pInput, 1);
    if (field.kind == Kind::Path) {
        auto* browse = new QToolButton(this);
        browse->setText(QStringLiteral("..."));
        browse->setObjectName(QStringLiteral("browse_") + field.key);
        browse->setAccessibleName(QStringLiteral("Choose the file for %1").arg(field.label));
        connect(browse, &QToolButton::clicked, this, [this] { Guarded(kUnhandledError, [this] { Browse(); }); });
        layout->addWidget(browse);
        m_pBrowse = browse;
    }
    if (field.kind == Kind::Password) {
        m_pStore = new QCheckBox(QStringLiteral("Store in odbc.ini"), this);
        m_pStore->setObjectName(QStringLiteral("store_") + field.key);
        m_pStore->setToolTip(QStringLiteral("The password is stored in clear text in odbc.ini"));
        connect(m_pStore, &QCheckBox::toggled, this, &CDsnFieldEditor::Changed);
        layout->addWidget(m_pStore);
    }
    m_pInput->setAccessibleName(field.label);
    m_pInput->setToolTip(field.hint);
    setFocusProxy(m_pInput);
}

CDsnFieldEditor::~CDsnFieldEditor() = default;

void CDsnFieldEditor::SetValue(const std::optional<QString>& value)
{
    m_bWasSet = value.has_value();
    const QString text = value.value_or(QString());
    if (m_pCheck != nullptr) {
        const QSignalBlocker blocker(m_pCheck);
        // An absent key shows the driver's default without making it a value: with the default "1"
        // the box is ticked, yet Value returns nullopt until the user toggles it.
        m_pCheck->setChecked((value ? text : m_field.driverDefault).trimmed() == u"1");
    } else if (m_pChoice != nullptr) {
        const QSignalBlocker blocker(m_pChoice);
        int index = 0;
        if (value) {
            index = m_pChoice->findText(text, Qt::MatchFixedString);
            // Matching ignores case. -1 means no match and 0 is the "not set" entry, so both lead
            // to a new entry; with three choices it gets index 4, the count of 5 less one.
            if (index <= 0) {
                // A value the table does not list stays as it is.
                m_pChoice->addItem(text);
                index = m_pChoice->count() - 1;
            }
        }
        m_pChoice->setCurrentIndex(index);
    } else if (m_pLine != nullptr) {
        const QSignalBlocker blocker(m_pLine);
        m_pLine->setText(text);
        if (m_pStore != nullptr)
            m_pStore->setChecked(value.has_value() && !text.isEmpty());
    }
    m_bTouched = false;
}

std::optional<QString> CDsnFieldEditor::Value() const
{
    if (m_pCheck != nullptr) {
        if (!m_bWasSet && !m_bTouched)
            return std::nullopt;
        // Once the key was present or the box toggled, "0" or "1" is written, even if the user
        // toggles back to the default.
        return QString::fromLatin1(m_pCheck->isChecked() ? "1" : "0");
    }
    if (m_pChoice != nullptr) {
        if (m_pChoice->currentIndex() <= 0)
            return std::nullopt;
        return m_pChoice->currentText();
    }
    if (m_pStore != nullptr && !m_pStore->isChecked())
        return std::nullopt;
    const QString text = m_pLine->text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> CDsnFieldEditor::TestValue() const
{
    // A typed password is used here although the store box is off, where Value would leave it out.
    if (m_pStore != nullptr)
        return m_pLine->text().isEmpty() ? std::nullopt : std::optional<QString>(m_pLine->text());
    return Value();
}

QString CDsnFieldEditor::Problem() const
{
    // Empty text means the key is left out, so it is no problem. Only port and number lines have a
    // validator, hence the two messages below.
    if (m_pLine == nullptr || m_pLine->text().isEmpty() || m_pLine->hasAcceptableInput())
        return QString();
    return m_field.kind == DsnField::Kind::Port
               ? QStringLiteral("%1 must be a port number from 1 to 65535.").arg(m_field.label)
               : QStringLiteral("%1 must be a whole number.").arg(m_field.label);
}

void CDsnFieldEditor::SetReadOnly(bool readOnly)
{
    // A read-only line still lets its text be selected and copied; the other controls are
    // disabled.
    if (m_pLine != nullptr)
        m_pLine->setReadOnly(readOnly);
    for (QWidget* w : {static_cast<QWidget*>(m_pCheck), static_cast<QWidget*>(m_pChoice),
                       static_cast<QWidget*>(m_pStore), m_pBrowse}) {
        if (w != nullptr)
            w->setEnabled(!readOnly);
    }
}

void CDsnFieldEditor::Browse()
{
    QFileDialog dialog(window(), QStringLiteral("Choose %1").arg(m_field.label));
    dialog.setObjectName(QStringLiteral("BrowseDialog"));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!m_pLine->text().isEmpty())
        dialog.selectFile(m_pLine->text());
    // setText makes the line emit Changed, as typing does; a cancelled dialog leaves the text
    // alone.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_pLine->setText(dialog.selectedFiles().constFirst());
}
