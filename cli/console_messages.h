#pragma once

#include "messages.h"
#include "string_table.h"

#include <QTextStream>

namespace kw {

/// ShowMessageByCode for a terminal: prints the message in English on stderr and answers with the
/// box's first button.
class ConsoleMessages : public MessageSink
{
public:
    explicit ConsoleMessages(QTextStream &err) : m_err(err) {}
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override;

private:
    QTextStream &m_err;
};

} // namespace kw
