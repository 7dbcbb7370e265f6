#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kw {

/// The value of a command-line option that takes one: `OPTION VALUE` or `OPTION=VALUE`. args starts
/// with the program name, as QCoreApplication::arguments() gives them; "--" ends the options; the
/// last occurrence wins. nullopt when the option is absent. An option without a value (at the end,
/// empty, or followed by another option) sets *error, if given, and yields nullopt.
std::optional<QString> OptionArgument(const QStringList &args, const QString &option, QString *error = nullptr);

} // namespace kw
