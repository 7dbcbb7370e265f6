#pragma once

#include "messages.h"
#include "string_table.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QTextStream>

#include <functional>

namespace kw {

/// ShowMessageByCode for a terminal: prints the message in English on stderr and answers each
/// question with the answers set for its code (one after the other, the last one again and again),
/// else with the box's first button.
class ConsoleMessages : public MessageSink
{
public:
    explicit ConsoleMessages(QTextStream &err) : m_err(err) {}
    int ShowMessageByCode(int code, const QString &text, const QString &detail = {}) override;
    void setAnswer(int code, MessageAnswer answer) { m_answers.insert(code, {answer}); }
    void setAnswers(int code, const QList<MessageAnswer> &answers) { m_answers.insert(code, answers); }
    /// Said after a message of code that is answered with Retry ("trying again").
    void setRetryNote(int code, const QString &note) { m_retryNotes.insert(code, note); }
    /// Messages of code are counted but not printed (the caller says it better).
    void silence(int code) { m_silenced.insert(code); }
    /// Runs before each printed message: a progress line on the terminal ends first.
    void setBeforePrint(std::function<void()> hook) { m_beforePrint = std::move(hook); }
    /// Messages shown so far, all codes / one code.
    int count() const { return m_count; }
    int countOf(int code) const { return m_counts.value(code); }

private:
    QTextStream &m_err;
    QHash<int, QList<MessageAnswer>> m_answers;
    QHash<int, QString> m_retryNotes;
    QHash<int, int> m_counts;
    QSet<int> m_silenced;
    std::function<void()> m_beforePrint;
    int m_count = 0;
};

} // namespace kw
