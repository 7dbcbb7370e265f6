#include "console_messages.h"

namespace kw {

int ConsoleMessages::ShowMessageByCode(int code, const QString &text, const QString &detail)
{
    const ComposedMessage message = ComposeMessage(code, text, Language::kEnglish);
    if (message.buttons == MessageButtons::None)
        return kAnswerOk;
    ++m_count;
    const int shown = m_counts[code]++;
    const QList<MessageAnswer> scripted = m_answers.value(code);
    const MessageAnswer wanted = scripted.isEmpty() ? DefaultAnswer(message.buttons)
                                                    : scripted.at(std::min<qsizetype>(shown, scripted.size() - 1));
    const MessageAnswer answer = IsAnswerOf(message.buttons, wanted) ? wanted : DefaultAnswer(message.buttons);
    if (m_silenced.contains(code))
        return answer;
    if (m_beforePrint)
        m_beforePrint();
    m_err << message.text;
    if (!detail.isEmpty())
        m_err << " (" << detail << ')';
    // A message of several lines ends with a sentence of its own: the note goes on a line of its own.
    if (answer == kAnswerRetry && m_retryNotes.contains(code))
        m_err << (message.text.contains(QLatin1Char('\n')) ? "\n" : "; ") << m_retryNotes.value(code);
    m_err << Qt::endl;
    return answer;
}

} // namespace kw
