/*
 * Runs a dialog, asking the answerer before the platform check, so that a test under the offscreen
 * platform can still accept one.
 */
#include "framework/print/printdialogs.h"

#include <QDialog>
#include <QGuiApplication>

std::function<int(QDialog&)> CPrintDialogs::s_answerer;

int CPrintDialogs::Run(QDialog& dialog)
{
    if (s_answerer)
        return s_answerer(dialog);
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return QDialog::Rejected;
    return dialog.exec();
}
