// A form layout of the two fields with OK and Cancel; the password never leaves it but once.
#include "accounts/credentials_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/message_sink.h"
#include "ui/twips.h"

namespace accounts {

CredentialsDialog::CredentialsDialog(const QString& computer, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CredentialsDialog"));
    setWindowTitle(QString::fromLatin1(core::kProgramTitle));
    setModal(true);
    ui::useDesignFont(this);
    auto* layout = new QFormLayout(this);
    auto* why = new QLabel(tr("%1 refused the request. Log on to it as:").arg(computer), this);
    why->setTextFormat(Qt::PlainText);  // the computer's name as typed
    why->setWordWrap(true);
    layout->addRow(why);
    txtUser = new QLineEdit(this);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    layout->addRow(tr("&User name:"), txtUser);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    layout->addRow(tr("&Password:"), txtPassword);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

CredentialsDialog::~CredentialsDialog() {
    // The field's own copy of the password goes with it; nothing else of it stays.
    txtPassword->clear();
}

std::optional<Credentials> DialogCredentialsPrompt::ask(const std::string& computer) {
    CredentialsDialog dialog(QString::fromStdString(computer), QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return Credentials(dialog.txtUser->text().toStdString(),
                       dialog.txtPassword->text().toStdString());
}

}  // namespace accounts
