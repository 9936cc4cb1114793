#pragma once

#include "framework/db/driverform.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The control for one setting of the data-source form, chosen by the setting's kind: a line
// with a file picker for a path, a host line, a port or number line that takes digits only,
// a check box for yes/no, a list for a choice of values, a hidden line for a password with a
// check box that says whether it is stored. The value is "not set" (the key is left out of
// the data source) until the user gives one.
class CDsnFieldEditor final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDsnFieldEditor)
public:
    explicit CDsnFieldEditor(const DsnField& field, QWidget* parent = nullptr);
    ~CDsnFieldEditor() override;

    const DsnField& Field() const { return m_field; }
    // The value as the data source holds it; nullopt leaves the key out.
    void SetValue(const std::optional<QString>& value);
    // What is written: nullopt when not set (and for a password not to be stored).
    std::optional<QString> Value() const;
    // What a test connection uses: for a password, what is typed, stored or not.
    std::optional<QString> TestValue() const;
    // "" when what is typed fits the kind (a port 1 to 65535, a whole number), else why not.
    QString Problem() const;
    // The widget that takes the focus and the input (a line, check box or list).
    QWidget* Input() const { return m_pInput; }
    QCheckBox* StoreCheck() const { return m_pStore; }
    void SetReadOnly(bool readOnly);

signals:
    void Changed();

private:
    void Browse();

    DsnField m_field;
    QWidget* m_pInput = nullptr;
    QLineEdit* m_pLine = nullptr;
    QCheckBox* m_pCheck = nullptr;
    QComboBox* m_pChoice = nullptr;
    QCheckBox* m_pStore = nullptr;
    QWidget* m_pBrowse = nullptr;
    bool m_bWasSet = false;
    bool m_bTouched = false;
};
