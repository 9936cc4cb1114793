/*
 * Shows the built-in help page in a separate top-level window; each ShowTopics call returns to the
 * start page and brings the window forward.
 */
#include "app/helpwindow.h"

#include <QUrl>

CHelpWindow::CHelpWindow(QWidget* owner) : QTextBrowser(owner)
{
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Orrelin Help"));
    setOpenExternalLinks(true);
    resize(600, 520);
}

CHelpWindow::~CHelpWindow() = default;

void CHelpWindow::ShowTopics()
{
    setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    show();
    raise();
    activateWindow();
}
