/*
 * Asks for the login word in a modal dialog and returns it only once it has passed the check.
 * QtLoginWordPrompt::ask creates the dialog for one question, and the dialog's own accept stands
 * between the OK button and closing. The word is read from the edit field each time and is kept in
 * no other member.
 */
#include "login_word_dialog.h"

#include "string_table.h"

#include <QCheckBox>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kw {

LoginWordDialog::LoginWordDialog(bool offerRemember, const Language &lang, QWidget *parent)
    : QDialog(parent)
    , m_lang(lang)
    , m_offerRemember(offerRemember)
{
    setObjectName(QStringLiteral("LoginWordDialog"));
    setWindowTitle(lang.GetResText(4023));

    auto *intro = new QLabel(lang.GetResText(4024), this);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("loginWordEdit"));
    m_edit->setEchoMode(QLineEdit::Password);
    // Keep the word out of the clipboard and of input-method dictionaries.
    m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_edit->setMaxLength(64);
    intro->setBuddy(m_edit);

    m_remember = new QCheckBox(lang.GetResText(4025), this);
    m_remember->setObjectName(QStringLiteral("rememberCheck"));
    m_remember->setVisible(offerRemember);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    m_problem->setWordWrap(true);
    m_problem->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(lang.GetResText(3107));
    // Goes to this class's accept, so that OK cannot close the dialog without the check.
    connect(buttons, &QDialogButtonBox::accepted, this, &LoginWordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_problem->hide(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_edit);
    layout->addWidget(m_remember);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

// The child widgets are deleted later, by the base class, so m_edit is still valid here.
LoginWordDialog::~LoginWordDialog()
{
    m_edit->clear();
}

QByteArray LoginWordDialog::word() const
{
    // Anything outside Latin-1 becomes '?', which the check refuses.
    return m_edit->text().toLatin1();
}

// The offer is checked too, so a hidden check box can never count as a yes.
bool LoginWordDialog::remember() const
{
    return m_offerRemember && m_remember->isChecked();
}

// Returning without QDialog::accept keeps the dialog open with the text still in the field. The
// problem text serves only as a yes or no; the message shown is a fixed one.
void LoginWordDialog::accept()
{
    const QString problem = LoginWordProblem(word());
    if (!problem.isEmpty()) {
        // What is wrong, in the window's language; the word itself is never shown.
        m_problem->setText(m_lang.GetResText(4026));
        m_problem->show();
        m_edit->setFocus();
        return;
    }
    QDialog::accept();
}

// remember works both ways: on entry it says whether to offer the check box, on return whether the
// user ticked it. Cancel gives false and no word, whatever was ticked.
std::optional<QByteArray> QtLoginWordPrompt::ask(bool &remember)
{
    LoginWordDialog dialog(remember, m_lang, m_parent);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    remember = accepted && dialog.remember();
    if (!accepted)
        return std::nullopt;
    // The word is copied out before the dialog's destructor clears the field.
    return dialog.word();
}

} // namespace kw
