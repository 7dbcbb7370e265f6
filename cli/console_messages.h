#pragma once

#include "messages.h"
#include "string_table.h"

#include <QHash>
#include <QTextStream>

namespace kw {

/// ShowMessageByCode for a terminal: prints the message in English on stderr and answers each
/// question with the answer set for its code, else with the box's first button.
class ConsoleMessages : public MessageSink
{
public:
    explicit ConsoleMessages(QTextStream &err) : m_err(err) {}
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override;
    void setAnswer(int code, MessageAnswer answer) { m_answers.insert(code, answer); }
    /// Messages shown so far.
    int count() const { return m_count; }

private:
    QTextStream &m_err;
    QHash<int, MessageAnswer> m_answers;
    int m_count = 0;
};

} // namespace kw
