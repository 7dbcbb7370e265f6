#pragma once

#include "messages.h"

class QWidget;

namespace kw {

/// Message boxes on QMessageBox: no icon, the buttons in the set's order with access keys in the
/// window's language, the first button is the default (the last, safe one of a risky question or an
/// offered restore), and a box that asks Yes/No or Abort/Retry/Ignore cannot be dismissed without an
/// answer. A box is at least as wide as its caption and stands centred on its parent.
class QtMessageBox : public MessageBoxService
{
public:
    /// lang: the language of the button texts (English without one).
    explicit QtMessageBox(QWidget *parent = nullptr, const Language *lang = nullptr) : m_parent(parent), m_lang(lang) {}
    int show(const QString &caption, const QString &text, MessageButtons buttons, const QString &detail) override;

private:
    QWidget *m_parent;
    const Language *m_lang;
};

} // namespace kw
