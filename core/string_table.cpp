/*
 * Parses tab-separated lines into a hash that holds German texts at their id and English ones at
 * id + 10000. The built-in table goes through the same parser on first use, but there a malformed
 * line ends the program instead of being skipped. Escapes are resolved after a line is split, so a
 * text can contain tabs and line breaks.
 */
#include "string_table.h"

#include <QFile>
#include <QList>

namespace kw {

namespace {

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone backslash at the end of the text is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else
            out += next;
    }
    return out;
}

} // namespace

StringTable StringTable::fromTsv(QByteArrayView data, QString *error)
{
    StringTable table;
    const QString text = QString::fromUtf8(data);
    int lineNumber = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++lineNumber;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        bool idOk = false;
        const int id = fields.value(0).toInt(&idOk);
        // Ids stay below 10000 so that no German entry lands in the English block: 4520 fills 4520
        // and 14520. Empty texts still count as fields.
        if (fields.size() != 3 || !idOk || id < 0 || id >= 10000) {
            if (error && error->isEmpty())
                *error = QStringLiteral("line %1: expected ID<TAB>German<TAB>English").arg(lineNumber);
            continue;
        }
        // A repeated id replaces the earlier texts.
        table.m_entries.insert(id, unescape(fields[1]));
        table.m_entries.insert(id + Language::kEnglish, unescape(fields[2]));
    }
    return table;
}

const StringTable &StringTable::builtIn()
{
    static const StringTable table = [] {
        QFile file(QStringLiteral(":/kennwerk/strings.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The program's string table is missing from its resources");
        QString error;
        StringTable loaded = fromTsv(file.readAll(), &error);
        if (!error.isEmpty())
            qFatal("The program's string table is damaged: %s", qPrintable(error));
        return loaded;
    }();
    return table;
}

} // namespace kw
