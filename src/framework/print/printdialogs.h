#pragma once

#include <functional>

class QDialog;

// Runs the print, print setup and print preview dialogs. Under a test, s_answerer answers
// instead of the modal loop: it is called with the dialog set up and ready, and returns
// QDialog::Accepted or QDialog::Rejected. Without an answerer, under the offscreen platform
// (where nobody could answer), a dialog is rejected at once.
class CPrintDialogs final {
public:
    static int Run(QDialog& dialog);
    static std::function<int(QDialog&)> s_answerer;
};
