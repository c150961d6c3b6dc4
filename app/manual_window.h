// The manual page's text in a window of its own, which F1 opens.
#pragma once

#include "ui/tool_window.h"

class QPlainTextEdit;

class ManualWindow : public ui::ToolWindow {
    Q_OBJECT
  public:
    explicit ManualWindow(QWidget* parent = nullptr);

  private:
    QPlainTextEdit* text_;
};
