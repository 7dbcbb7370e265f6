#include "console_messages.h"

namespace kw {

int ConsoleMessages::ShowMessageByCode(int code, const QString &text, const QString &detail)
{
    const ComposedMessage message = ComposeMessage(code, text, Language::kEnglish);
    if (message.buttons == MessageButtons::None)
        return kAnswerOk;
    ++m_count;
    m_err << message.text;
    if (!detail.isEmpty())
        m_err << " (" << detail << ')';
    m_err << Qt::endl;
    const MessageAnswer answer = m_answers.value(code, DefaultAnswer(message.buttons));
    return IsAnswerOf(message.buttons, answer) ? answer : DefaultAnswer(message.buttons);
}

} // namespace kw
