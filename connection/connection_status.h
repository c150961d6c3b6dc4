// connectionStatus: the five yes/no fields of the connection state and its summary.
#pragma once

#include "connection/connection.h"
#include "ui/tool_window.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class connectionStatus : public ui::ToolWindow {
    Q_OBJECT
  public:
    // The source is asked once on every press; it must outlive the window.
    explicit connectionStatus(connection::ConnectedStateSource& source, QWidget* parent = nullptr);

    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QLineEdit* Text2;
    QLabel* Label4;
    QLineEdit* Text3;
    QLabel* Label5;
    QLineEdit* Text4;
    QLabel* Label6;
    QLineEdit* Text5;
    QPushButton* Command1;
    QLabel* Label1;
    QPlainTextEdit* Text6;
    QLabel* Picture1;

  public slots:
    void Command1_Click();

  private:
    void Form_Load();

    connection::ConnectedStateSource& source_;
};
