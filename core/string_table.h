#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace kw {

/// Read-only map from text identifier to text, German block below 10000, English block at +10000.
class StringTable
{
public:
    /// The table delivered with the program, loaded on first use.
    static const StringTable &builtIn();

    /// Parses lines "ID<TAB>German<TAB>English"; '#' starts a comment line.
    /// Sets *error to a description of the first malformed line, if any, and skips it.
    static StringTable fromTsv(QByteArrayView data, QString *error = nullptr);

    /// The text of entry id, empty when there is none.
    QString entry(int id) const { return m_entries.value(id); }
    qsizetype size() const { return m_entries.size(); }

private:
    QHash<int, QString> m_entries;
};

/// The language offset and text lookup of the running program.
class Language
{
public:
    static constexpr int kGerman = 0;
    static constexpr int kEnglish = 10000;

    explicit Language(int offset = kEnglish, const StringTable &table = StringTable::builtIn())
        : m_table(&table), m_offset(offset) {}

    int offset() const { return m_offset; }
    void setOffset(int offset) { m_offset = offset; }
    const StringTable &table() const { return *m_table; }

    /// Text with identifier id in the current language (entry id + offset).
    QString GetResText(int id) const { return m_table->entry(id + m_offset); }

private:
    const StringTable *m_table;
    int m_offset;
};

/// Caption of every message box of the program.
inline constexpr char16_t kApplicationTitle[] = u"OMVIK Kennwerk ZLT5 V2";

} // namespace kw
