#pragma once

#include "login_word.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kw {

class Language;

/// Asks for the charger's login word with hidden input, and whether to keep it in the secret store.
/// OK checks the word and, if it is no valid login word, says what is wrong without showing it.
class LoginWordDialog : public QDialog
{
    Q_OBJECT

public:
    /// offerRemember: whether the secret store can keep the word (the check box shows only then).
    LoginWordDialog(bool offerRemember, const Language &lang, QWidget *parent = nullptr);
    ~LoginWordDialog() override;

    /// The accepted word.
    QByteArray word() const;
    bool remember() const;

    void accept() override;

private:
    QLineEdit *m_edit;
    QCheckBox *m_remember;
    QLabel *m_problem;
    const Language &m_lang;
    bool m_offerRemember;
};

/// The login word prompt of the desktop program.
class QtLoginWordPrompt : public LoginWordPrompt
{
public:
    explicit QtLoginWordPrompt(const Language &lang, QWidget *parent = nullptr) : m_lang(lang), m_parent(parent) {}
    std::optional<QByteArray> ask(bool &remember) override;

private:
    const Language &m_lang;
    QWidget *m_parent;
};

} // namespace kw
