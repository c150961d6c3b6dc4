// The window that explains route tracing.
#pragma once

#include "ui/tool_window.h"

class QPlainTextEdit;
class QPushButton;

class AboutTraceRoute : public ui::ToolWindow {
    Q_OBJECT
  public:
    explicit AboutTraceRoute(QWidget* parent = nullptr);

  public slots:
    void cmdClose_Click();

  private:
    // The constructor's last step: it hands OKButton to ui::showModeless, so the widgets must have
    // been made by then.
    void Form_Load();

    QPushButton* OKButton;
    QPlainTextEdit* Text1;
    QPushButton* cmdClose;
};
