#pragma once

#include "framework/afx.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// One control of a dialog template, in dialog units.
struct DialogControl {
    int id = -1;            // -1 for controls without an id
    QString kind;           // pushbutton, checkbox, radiobutton, static, groupbox, edit, richedit,
                            // combobox, listbox, listview, picture
    QString text;
    int x = 0, y = 0, w = 0, h = 0;
    QStringList styles;     // tokens such as tabstop, disabled, multiline, sort, dropdownlist
    bool HasStyle(const QString& token) const { return styles.contains(token); }
};

// A dialog template read from the resource table ":/dialogs/<id>.tsv".
// Its first line is: template <tab> id <tab> caption <tab> w <tab> h <tab> font <tab> points
// <tab> styles; every further line is a control: kind, id, text, x, y, w, h, styles.
//
// Fields are separated by one tab; empty fields stay (two tabs in a row). Styles are
// comma-separated tokens (blanks around them ignored). In the caption and text fields
// \n stands for a line break, \t for a tab and \\ for a backslash. Blank lines and lines
// starting with '#' are ignored. An id of -1 (or an empty id) means no id.
//
// Template styles (kept, not interpreted): child, popup, caption, sysmenu, modalframe,
// setfont, border.
//
// Control style tokens, by kind (a token that does not apply to a kind is ignored):
//   every kind:  tabstop (reached with Tab; otherwise only by mouse), disabled, hidden,
//                group (starts a new group: radio buttons exclusive up to the next group)
//   pushbutton:  default (the dialog's default button)
//   checkbox:    (none)
//   radiobutton: (none; exclusive among the radio buttons of one group)
//   static:      left (the default), right, center, staticedge (sunken frame), sunken,
//                noprefix ('&' shown as is), notify (mouse presses go to the control, and a
//                left-button press is its click notification, routed like a button's click)
//   groupbox:    flat (a plain frame, no panel)
//   edit:        password, readonly, border, clientedge, autohscroll, number, right, center
//   richedit:    multiline, wantreturn (Return goes into the text), vscroll, hscroll (no
//                word wrap), readonly, border, clientedge
//   combobox:    dropdownlist (not editable; otherwise editable), sort, vscroll;
//                h is the height of the dropped-down list, the closed box takes its
//                natural height
//   listbox:     sort (the property "sorted": the code that fills it keeps the entries in
//                case-insensitive order), vscroll, border, clientedge, multiplesel
//   listview:    report, singlesel, showselalways, border, clientedge
//   picture:     blackframe, clientedge, modalframe (a sunken border), notify
//
// Widgets: pushbutton QPushButton, checkbox QCheckBox, radiobutton QRadioButton, static
// CStatic, groupbox QGroupBox, edit QLineEdit, richedit CRichEditCtrl, combobox CComboBox,
// listbox QListWidget, listview CListCtrl, picture CStatic (a frame).
class CDialogTemplate final {
public:
    static CDialogTemplate Load(UINT id);  // throws CResourceException when missing
    // Makes `text` the template `id` for Load, ahead of the resources (for tests);
    // an empty text removes it again.
    static void Register(UINT id, const QString& text);
    // Reads a template from its table text; throws CResourceException when malformed.
    static CDialogTemplate Parse(const QString& text);

    UINT id = 0;
    QString caption;
    int w = 0, h = 0;
    QString fontName;
    int pointSize = 8;
    // The font's size as a share of its points: below 1 for a dialog made smaller to fit
    // the screen. Every control and the dialog follow, as the dialog units do.
    qreal scale = 1.0;
    QStringList styles;
    QList<DialogControl> controls;

    QFont Font() const;
    // Pixels per dialog unit from the font's average character size: the width is the
    // average width of the 52 letters A-Z a-z (rounded), the height the font's line
    // height. x pixels = x * width / 4, y pixels = y * height / 8, rounded to nearest.
    QSize BaseUnits() const;
    QRect ToPixels(int x, int y, int w, int h) const;
    QSize SizeInPixels() const;

    // Creates every control as a child of `parent` in template order (which is also the
    // tab order), each tagged with its id. Returns the widgets in template order.
    // Sets the template's font on `parent`. The first control is on top, so that a group
    // box never covers the controls it frames; group boxes let mouse presses through.
    QList<QWidget*> Build(QWidget* parent) const;
};

// A control that a label names: `labelText` is the label's (static's or group box's) text
// as its template gives it.
struct ControlLabel {
    int controlId = -1;
    QString labelText;
    int occurrence = 0;  // which of the labels with that text, counted from 0 in template order
};
// Names each control by its label for assistive tools: the accessible name is the label's
// text without the mnemonic '&' and without trailing fill dots; a static label also becomes
// the control's buddy (the labelled-by relation, and its mnemonic moves the focus there).
void NameControlsByLabels(const QWidget* parent, const QList<ControlLabel>& labels);

// The control with the numeric id `id` among the descendants of `parent`, or null.
QWidget* FindDlgItem(const QWidget* parent, int id);
// The control's id (dynamic property "dlgCtrlId"), or -1.
int GetDlgCtrlId(const QWidget* control);
// Stores the id as the property "dlgCtrlId" and names the widget "ctrl<id>".
void SetDlgCtrlId(QWidget* control, int id);
