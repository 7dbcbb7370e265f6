#pragma once

#include "messages.h"

class QWidget;

namespace kw {

/// Message boxes on QMessageBox: no icon, the first button is the default, and a box that asks
/// Yes/No or Abort/Retry/Ignore cannot be dismissed without an answer.
class QtMessageBox : public MessageBoxService
{
public:
    explicit QtMessageBox(QWidget *parent = nullptr) : m_parent(parent) {}
    int show(const QString &caption, const QString &text, MessageButtons buttons, const QString &detail) override;

private:
    QWidget *m_parent;
};

} // namespace kw
