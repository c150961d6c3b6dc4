// A form layout of the two fields with OK and Cancel; the password leaves the field once, into a
// secret buffer, and the field's text is overwritten when the dialog is done.
#include "accounts/credentials_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringEncoder>

#include "core/message_sink.h"
#include "ui/twips.h"

namespace accounts {

namespace {

// Characters (code points), of four UTF-8 bytes at most each: a password this long always fits
// the buffer. The field itself cuts nothing; what is longer is refused with the reason.
constexpr qsizetype kPasswordLength = 1000;

// A surrogate pair is one character.
qsizetype characters(const QString& text) {
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) --n, ++i;
    return n;
}

}  // namespace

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
    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setTextFormat(Qt::PlainText);
    lblProblem->setWordWrap(true);
    lblProblem->hide();
    layout->addRow(lblProblem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CredentialsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

CredentialsDialog::~CredentialsDialog() { wipePassword(); }

Credentials CredentialsDialog::credentials() const {
    netapi::SecretBuffer password;
    const QString typed = txtPassword->text();
    const bool fits = characters(typed) <= kPasswordLength &&
                      static_cast<std::size_t>(4 * kPasswordLength) <= password.capacity();
    if (fits) {
        QStringEncoder toUtf8(QStringEncoder::Utf8);
        char* end = toUtf8.appendToBuffer(password.data(), typed);
        password.resize(static_cast<std::size_t>(end - password.data()));
    }
    Credentials given(txtUser->text().toStdString(), std::move(password));
    given.fits = fits;
    return given;
}

void CredentialsDialog::wipePassword() {
    // text() shares the field's own buffer: overwriting it overwrites the field's copy. Text
    // that the field did not allocate (a literal set by a test) is left alone.
    QString typed = txtPassword->text();
    if (typed.data_ptr().d_ptr())
        netapi::wipeBytes(const_cast<QChar*>(typed.constData()),
                          static_cast<std::size_t>(typed.size()) * sizeof(QChar));
    txtPassword->clear();
}

void CredentialsDialog::accept() {
    std::optional<std::string> why;
    if (characters(txtPassword->text()) > kPasswordLength)
        why = "The password is longer than " + std::to_string(kPasswordLength) +
              " characters, more than can be sent to the computer; type a shorter one.";
    else
        why = credentialsProblem(credentials());
    if (why) {
        lblProblem->setText(QString::fromStdString(*why));
        lblProblem->show();
        return;
    }
    QDialog::accept();
}

std::optional<Credentials> DialogCredentialsPrompt::ask(const std::string& computer) {
    CredentialsDialog dialog(QString::fromStdString(computer), QApplication::activeWindow());
    std::optional<Credentials> given;
    if (dialog.exec() == QDialog::Accepted) given = dialog.credentials();
    dialog.wipePassword();
    return given;
}

}  // namespace accounts
