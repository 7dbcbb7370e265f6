/*
 * Turns a help context number into the address of a manual page by searching kHelpPages from the
 * front, with index.html when no entry matches.
 */
#include "help_topics.h"

namespace kw {

QString HelpFolder(bool english)
{
    return english ? QStringLiteral(":/help/en") : QStringLiteral(":/help/de");
}

QUrl HelpUrl(int context, bool english)
{
    // "qrc" before ":/help/en" makes the URL form "qrc:/help/en/".
    const QString folder = QStringLiteral("qrc") + HelpFolder(english) + QLatin1Char('/');
    for (const HelpPage &topic : kHelpPages) {
        if (topic.context == context) {
            QUrl url(folder + QLatin1String(topic.page));
            url.setFragment(QStringLiteral("context-%1").arg(context));
            return url;
        }
    }
    return QUrl(folder + QStringLiteral("index.html"));
}

} // namespace kw
