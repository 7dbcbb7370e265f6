#include "console_messages.h"

namespace kw {

int ConsoleMessages::ShowMessageByCode(int code, const QString &text, const QString &detail)
{
    const ComposedMessage message = ComposeMessage(code, text, Language::kEnglish);
    if (message.buttons == MessageButtons::None)
        return kAnswerOk;
    m_err << message.text;
    if (!detail.isEmpty())
        m_err << " (" << detail << ')';
    m_err << Qt::endl;
    return DefaultAnswer(message.buttons);
}

} // namespace kw
