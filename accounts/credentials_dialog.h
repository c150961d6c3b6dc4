// The small modal dialog that asks how to log on to a computer that refused a request.
#pragma once

#include <QDialog>

#include "accounts/credentials.h"

class QLabel;
class QLineEdit;

namespace accounts {

class CredentialsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CredentialsDialog(const QString& computer, QWidget* parent = nullptr);
    ~CredentialsDialog() override;

    // What was typed, the password encoded straight into its secret buffer.
    Credentials credentials() const;
    // Overwrites the password field's text in place and empties the field.
    void wipePassword();

    QLineEdit* txtUser;
    QLineEdit* txtPassword;  // masked
    QLabel* lblProblem;      // why OK did not take what was typed; hidden until then

  public slots:
    // Takes the fields only when they can be sent; otherwise says why and stays open.
    void accept() override;
};

// Asks with the dialog, modal over the active window.
class DialogCredentialsPrompt final : public CredentialsPrompt {
  public:
    std::optional<Credentials> ask(const std::string& computer) override;
};

}  // namespace accounts
