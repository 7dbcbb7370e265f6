#include "option_argument.h"

namespace kw {

std::optional<QString> OptionArgument(const QStringList &args, const QString &option, QString *error)
{
    const QString withValue = option + QLatin1Char('=');
    std::optional<QString> found;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--"))
            break;
        QString value;
        if (arg == option) {
            // Neither a device nor a file given here starts with a dash: "--port --other" lacks its value.
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1Char('-')))
                value = args.at(++i);
        } else if (arg.startsWith(withValue)) {
            value = arg.mid(withValue.size());
        } else {
            continue;
        }
        if (value.trimmed().isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 needs a value").arg(option);
            return std::nullopt;
        }
        found = value.trimmed();
    }
    return found;
}

} // namespace kw
