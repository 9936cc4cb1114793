#pragma once

#include <QTextBrowser>

// The program's help page in a window of its own (no external browser needed).
class CHelpWindow final : public QTextBrowser {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHelpWindow)
public:
    explicit CHelpWindow(QWidget* owner);
    ~CHelpWindow() override;

    void ShowTopics();
};
