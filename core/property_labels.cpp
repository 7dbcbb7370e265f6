/*
 * Turns a property id into the caption, name and unit a user reads, using the property table and
 * the language's texts; a condition threshold instead gets its unit from the type stored in the
 * capsule.
 */
#include "property_labels.h"

#include "capsule.h"
#include "property_table.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QRegularExpression>

namespace kw {

namespace {

constexpr int kTextSectionRow = 4001; ///< "Section %1: %2"

} // namespace

QString PropertyCaption(const Language &lang, int id, const QString &keyName)
{
    const PropertyInfo *p = FindProperty(id);
    QString caption;
    if (p && p->captionText != 0) {
        caption = lang.GetResText(p->captionText).simplified();
        if (p->condition != 0) {
            // A link names the two conditions it joins.
            caption = caption.arg(p->condition);
            if (caption.contains(QLatin1String("%2")))
                caption = caption.arg(p->condition + 1);
        }
    } else {
        // A row without a caption text falls back on the given key name, or else on the name a
        // default capsule has for the id.
        caption = keyName.isEmpty() ? Capsule().GetTextOfProperty(HiByte(id), LoByte(id)) : keyName;
    }
    const int section = SectionOfId(id);
    return section == 0 ? caption : lang.GetResText(kTextSectionRow).arg(section).arg(caption);
}

QString PropertyName(const Language &lang, int id)
{
    static const QRegularExpression unit(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QString caption = PropertyCaption(lang, id);
    return caption.remove(unit);
}

bool IsConditionValueRow(int id)
{
    // Ids below the sections must be turned away first: id 22 keeps 22 as its offset, and (22 -
    // 12) % 3 is 1, so it would pass for a threshold.
    if (SectionOfId(id) < 1 || SectionOfId(id) > kSectionCount)
        return false;
    const int offset = SectionOffsetOfId(id);
    return offset > kSecFirstCondition && offset <= kSecLastCondition && (offset - kSecFirstCondition) % 3 == 1;
}

QString PropertyUnit(const Capsule &capsule, int id)
{
    if (IsConditionValueRow(id)) {
        const std::int32_t type = capsule.GetDataFromCapsule(HiByte(id - 1), LoByte(id - 1));
        // The limit keeps a stored type within the 16 bits it is cast to.
        return QString::fromUtf8(UnitOfCondType(std::int16_t(LimitVal<std::int32_t>(type, 0, 999))));
    }
    const PropertyInfo *p = FindProperty(id);
    return p ? QString::fromUtf8(p->unit) : QString();
}

} // namespace kw
