#pragma once

#include "framework/afx.h"

#include <QFont>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// One control of a dialog template, in dialog units.
struct DialogControl {
    int id = -1;            // -1 for controls without an id
    QString kind;           // pushbutton, checkbox, static, groupbox, edit, richedit, combobox,
                            // listview, picture
    QString text;
    int x = 0, y = 0, w = 0, h = 0;
    QStringList styles;     // tokens such as tabstop, disabled, multiline, sort, dropdownlist
    bool HasStyle(const QString& token) const { return styles.contains(token); }
};

// A dialog template read from the resource table ":/dialogs/<id>.tsv".
// Its first line is: template <tab> id <tab> caption <tab> w <tab> h <tab> font <tab> points
// <tab> styles; every further line is a control: kind, id, text, x, y, w, h, styles.
class CDialogTemplate final {
public:
    static CDialogTemplate Load(UINT id);  // throws CResourceException when missing

    UINT id = 0;
    QString caption;
    int w = 0, h = 0;
    QString fontName;
    int pointSize = 8;
    QStringList styles;
    QList<DialogControl> controls;

    QFont Font() const;
    // Pixels per dialog unit from the font's average character size.
    QSize BaseUnits() const;
    QRect ToPixels(int x, int y, int w, int h) const;
    QSize SizeInPixels() const;

    // Creates every control as a child of `parent` in template order (which is also the
    // tab order), each tagged with its id. Returns the widgets in template order.
    QList<QWidget*> Build(QWidget* parent) const;
};

// The control with the numeric id `id` among the descendants of `parent`, or null.
QWidget* FindDlgItem(const QWidget* parent, int id);
int GetDlgCtrlId(const QWidget* control);
void SetDlgCtrlId(QWidget* control, int id);
