// The small modal dialog that asks how to log on to a computer that refused a request.
#pragma once

#include <QDialog>

#include "accounts/credentials.h"

class QLineEdit;

namespace accounts {

class CredentialsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CredentialsDialog(const QString& computer, QWidget* parent = nullptr);
    ~CredentialsDialog() override;

    QLineEdit* txtUser;
    QLineEdit* txtPassword;  // masked
};

// Asks with the dialog, modal over the active window.
class DialogCredentialsPrompt final : public CredentialsPrompt {
  public:
    std::optional<Credentials> ask(const std::string& computer) override;
};

}  // namespace accounts
