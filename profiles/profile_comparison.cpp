/*
 * Compares two capsules property by property and renders the outcome as tab-separated text or
 * JSON. Both public comparisons run the same walk over the writable ids, which fills one row per
 * id with A's side and, where B has a value, B's side and the raw verdict. The renderers read only
 * the finished result and never go back to the capsules. Rows that differ and rows absent from B
 * are disjoint groups, and both outputs report them separately.
 */
#include "profile_comparison.h"

#include "capsule.h"
#include "json_text.h"
#include "profile_file.h"
#include "property_labels.h"
#include "property_table.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

namespace kw {

namespace {

/// The writable rows the window edits, in capsule order: the general rows, then every section's.
QList<int> writableIds()
{
    QList<int> ids;
    for (const PropertyInfo &p : GeneralProperties())
        ids << p.id;
    // Sections count from 1 because 0 stands for the general rows, already added above.
    for (int section = 1; section <= kSectionCount; ++section) {
        for (const PropertyInfo &p : SectionProperties())
            ids << SectionBaseId(section) + p.id;
    }
    return ids;
}

// A null rowsOfB means B holds every row; an empty set means it holds none, so each row then ends
// up with inB false. Key, caption and section are taken from A's side alone.
ProfileComparison compare(const Capsule &a, const Capsule &b, const QSet<int> *rowsOfB, const Language &lang)
{
    ProfileComparison result;
    for (int id : writableIds()) {
        const std::uint8_t hi = HiByte(id);
        const std::uint8_t lo = LoByte(id);
        ComparedProperty row;
        row.id = id;
        row.key = a.GetTextOfProperty(hi, lo);
        row.section = SectionOfId(id);
        row.caption = PropertyCaption(lang, id, row.key);
        row.unit = PropertyUnit(a, id);
        row.a = PropertyShown(a, id);
        row.aText = PropertyValueText(a, id, lang);
        row.named = HasNamedValues(id);
        row.inB = !rowsOfB || rowsOfB->contains(id);
        // For a row outside B the fields of b keep their defaults and differs stays false, so
        // whatever the capsule b contains there cannot show up as a difference.
        if (row.inB) {
            row.unitB = PropertyUnit(b, id);
            row.b = PropertyShown(b, id);
            row.bText = PropertyValueText(b, id, lang);
            // The raw data decides, not the shown numbers or texts, so neither formatting nor the
            // language can change the verdict.
            row.differs = a.GetDataFromCapsule(hi, lo) != b.GetDataFromCapsule(hi, lo);
        }
        result.rows << row;
    }
    return result;
}

QString sectionText(int section)
{
    return section == 0 ? QStringLiteral("-") : QString::number(section);
}

QString properties(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 property") : QStringLiteral("%1 properties").arg(n);
}

QByteArray jsonRow(const ComparedProperty &row)
{
    QByteArray json = "{\"id\": " + QByteArray::number(row.id) + ", \"key\": " + JsonQuoted(row.key)
                      + ", \"section\": " + QByteArray::number(row.section) + ", \"caption\": " + JsonQuoted(row.caption)
                      + ", \"unit\": " + JsonQuoted(row.unit) + ", \"a\": " + ShownNumber(row.a).toLatin1();
    if (row.inB) {
        json += ", \"b\": " + ShownNumber(row.b).toLatin1();
        // Written only when it deviates, so a reader of the JSON takes "unit" for both sides when
        // "unitB" is absent.
        if (row.unitB != row.unit)
            json += ", \"unitB\": " + JsonQuoted(row.unitB);
    }
    // The names of enumerated values come after the fields every row has.
    if (row.named) {
        json += ", \"aText\": " + JsonQuoted(row.aText);
        if (row.inB)
            json += ", \"bText\": " + JsonQuoted(row.bText);
    }
    return json + '}';
}

QByteArray jsonArray(const QList<ComparedProperty> &rows)
{
    QByteArrayList items;
    for (const ComparedProperty &row : rows)
        items << jsonRow(row);
    return '[' + items.join(", ") + ']';
}

} // namespace

QList<ComparedProperty> ProfileComparison::differences() const
{
    QList<ComparedProperty> list;
    for (const ComparedProperty &row : rows) {
        if (row.differs)
            list << row;
    }
    return list;
}

QList<ComparedProperty> ProfileComparison::notInB() const
{
    QList<ComparedProperty> list;
    for (const ComparedProperty &row : rows) {
        if (!row.inB)
            list << row;
    }
    return list;
}

// True exactly when differences() and notInB() are both empty, which includes a comparison without
// rows.
bool ProfileComparison::same() const
{
    for (const ComparedProperty &row : rows) {
        if (row.differs || !row.inB)
            return false;
    }
    return true;
}

ProfileComparison CompareProfiles(const Capsule &a, const QString &commentA, const Capsule &b, const QString &commentB,
                                  const Language &lang)
{
    ProfileComparison result = compare(a, b, nullptr, lang);
    // Both comments are normalised first, so "x" with LF and "x" with CR LF at the end count as
    // equal.
    result.commentDiffers = CommentAsSaved(a, commentA) != CommentAsSaved(b, commentB);
    return result;
}

// Leaves commentDiffers unset, which keeps that field out of the JSON.
ProfileComparison CompareWithCharger(const Capsule &a, const Capsule &b, const QSet<int> &rowsOfB, const Language &lang)
{
    return compare(a, b, &rowsOfB, lang);
}

QString ShownNumber(double value)
{
    return FormatNumber(value, NumberFormat::shortest(), MachineLocale());
}

QString ComparisonText(const ProfileComparison &comparison, const QString &labelA, const QString &labelB)
{
    QString text;
    qsizetype differences = 0;
    qsizetype notInB = 0;
    for (const ComparedProperty &row : comparison.rows) {
        // Past this check a row in B is sure to differ, so the two counters below split the
        // printed rows without overlap.
        if (!row.differs && row.inB)
            continue;
        text += row.key + QStringLiteral("\tsection ") + sectionText(row.section) + QLatin1Char('\t') + labelA
                + QLatin1Char(' ') + row.aText + QLatin1Char('\t') + labelB + QLatin1Char(' ');
        if (row.inB) {
            ++differences;
            text += row.bText;
            if (row.unitB != row.unit && !row.unitB.isEmpty())
                text += QLatin1Char(' ') + row.unitB;
        } else {
            ++notInB;
            text += QStringLiteral("not read");
        }
        text += QLatin1Char('\t') + row.unit + QLatin1Char('\t') + row.caption + QLatin1Char('\n');
    }
    // One row gives "1 property differs", three give "3 properties differ"; a count of zero adds
    // no line, so equal profiles yield an empty text.
    if (differences > 0)
        text += properties(differences) + (differences == 1 ? QStringLiteral(" differs\n") : QStringLiteral(" differ\n"));
    if (notInB > 0) {
        text += properties(notInB) + QStringLiteral(" could not be read from the ") + labelB + QStringLiteral(" and ")
                + (notInB == 1 ? QStringLiteral("was") : QStringLiteral("were")) + QStringLiteral(" not compared\n");
    }
    return text;
}

QByteArray ComparisonJson(const ProfileComparison &comparison)
{
    QByteArray json = "{\"differences\": " + jsonArray(comparison.differences());
    // Tests whether the optional is set, not its value: equal comments still write false. The
    // explicit QByteArray makes + join text, as two plain C strings cannot be added.
    if (comparison.commentDiffers)
        json += QByteArray(", \"commentDiffers\": ") + (*comparison.commentDiffers ? "true" : "false");
    if (const QList<ComparedProperty> notRead = comparison.notInB(); !notRead.isEmpty())
        json += ", \"notRead\": " + jsonArray(notRead);
    return json + "}\n";
}

} // namespace kw
