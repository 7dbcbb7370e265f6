/*
 * Turns the settings in one capsule into rows of text on whatever PagePrinter it is given.
 * PrintDataSheet runs the parts of SheetWriter in a fixed order, and the printer's current y is
 * what links them: a part starts where the one before stopped. Values pass from the capsule
 * through the raw or shown readers into text, which PrintSheetRow places in columns. The comment
 * takes another path, through NotesLayout, which cuts it into rows character by character and then
 * uses the same row function. Rows set no font themselves, so they depend on the one the last
 * heading left.
 */
#include "data_sheet.h"

#include "capsule.h"
#include "identity_texts.h"
#include "page_printer.h"
#include "profile_check.h"
#include "property_labels.h"
#include "property_table.h"
#include "property_values.h"
#include "string_table.h"
#include "value_helpers.h"

#include <array>

namespace kw {

namespace {

// Layout in twips.
constexpr double kLeftMargin = 800;
constexpr double kPageTop = 1000;
// PrintSheetRow adds this above a row, on top of the line step that printLine makes.
constexpr double kRowGap = 50;
constexpr std::array<double, 3> kThreeColumns = {800, 4900, 9150};
constexpr std::array<double, 5> kFiveColumns = {800, 2500, 6500, 9900, 10700};
// Room a part needs below the current y before it starts, else it goes to a new page.
constexpr double kSectionRoom = 2500;
constexpr double kNotesRoom = 1500;
constexpr double kNotesRowRoom = 1200;

// Font sizes in points.
constexpr int kTitleSize = 20;
constexpr int kHeadingSize = 12;
constexpr int kTextSize = 11;

// Texts of the link between two conditions.
constexpr int kTextOr = 1207;
constexpr int kTextAnd = 1208;

/// Ratings of a charger type, by rating index (device type number - 511).
struct Rating
{
    // A key, not a position: the values jump from 3 to 10 and from 13 to 20, so the table has to
    // be searched.
    int index;
    const char *mainsCurrent;
    const char *mainsPower;
    const char *voltageRange;
    const char *chargingCurrent;
    const char *chargingPower;
};

constexpr Rating kRatings[] = {
    {0, "16 A", "3.7 kW", "130...260 VDC", "25 A", "3.3 kW"},
    {1, "16 A", "3.7 kW", "180...360 VDC", "18 A", "3.3 kW"},
    {2, "16 A", "3.7 kW", "260...520 VDC", "12.5 A", "3.3 kW"},
    {3, "16 A", "3.7 kW", "360...720 VDC", "9 A", "3.3 kW"},
    {10, "32 A", "7.4 kW", "130...260 VDC", "50 A", "6.7 kW"},
    {11, "32 A", "7.4 kW", "180...360 VDC", "36 A", "6.7 kW"},
    {12, "32 A", "7.4 kW", "260...520 VDC", "25 A", "6.7 kW"},
    {13, "32 A", "7.4 kW", "360...720 VDC", "18 A", "6.7 kW"},
    {20, "48 A", "11 kW", "130...260 VDC", "75 A", "10 kW"},
    {21, "48 A", "11 kW", "180...360 VDC", "54 A", "10 kW"},
    {22, "48 A", "11 kW", "260...520 VDC", "37.5 A", "10 kW"},
    {23, "48 A", "11 kW", "360...720 VDC", "27 A", "10 kW"},
};
constexpr Rating kUnknownRating = {-1, "unknown", "unknown", "unknown", "unknown", "unknown"};

// Device type 522 gives index 11 and so the 32 A, 180...360 VDC entry. Type 515 gives 4, which no
// entry has, and ends at kUnknownRating. The returned reference stays valid because the tables
// have static storage.
const Rating &ratingOf(int index)
{
    for (const Rating &r : kRatings) {
        if (r.index == index)
            return r;
    }
    return kUnknownRating;
}

/// Lays out the sheet's parts on one printer from one capsule.
class SheetWriter
{
public:
    SheetWriter(PagePrinter &printer, const Capsule &capsule, const QLocale &locale)
        : m_printer(printer), m_capsule(capsule), m_locale(locale)
    {
        m_mode = raw(kParOperationMode);
        // The setting is read as decimal digits, one for each sensor. Anything above 111 counts as
        // 111, so a stored 250 prints all three sensors as active.
        m_sensors = MinVal(raw(kParTempSensors), 111);
    }

    void title();
    void hardware();
    void program(const QString &fileName);
    void temperatureHandling();
    void shutdownLimits();
    void chargingProfile();
    void notes(const QString &comment);

private:
    // An id packs two bytes: 0x0203 is read from the capsule as (2, 3). Adding an offset to an id
    // therefore moves the low byte, and carries into the high byte past 0xFF.
    int raw(int id) const { return m_capsule.GetDataFromCapsule(HiByte(id), LoByte(id)); }
    double shown(int id) const;
    QString single(int id) const { return SheetSingleText(shown(id), m_locale); }
    /// The shown value and the property's unit, "72 V"; singleWithUnit in single precision.
    QString withUnit(int id) const;
    QString singleWithUnit(int id) const;
    bool sensorsActive() const { return m_sensors >= 1; }

    // The empty fourth text selects the three-column layout, so the value lands at 4900 twips.
    void row(const QString &label, const QString &value) { PrintSheetRow(m_printer, label, value, {}, {}, {}); }
    void heading(const QString &text, int size, double gapAbove);
    void font(int size, bool bold);
    void newPageIfBelow(double room);
    void section(int s);
    void condition(int base, int k, int count);

    // The writer holds references, so the printer, the capsule and the locale must outlive it.
    PagePrinter &m_printer;
    const Capsule &m_capsule;
    const QLocale &m_locale;
    // The charging profile is always English, whatever language the window shows.
    const Language m_english{Language::kEnglish};
    int m_mode = 0;
    int m_sensors = 0;
};

double SheetWriter::shown(int id) const
{
    return PropertyShown(m_capsule, id);
}

QString SheetWriter::withUnit(int id) const
{
    return FormatNumberWithUnit(shown(id), PropertyUnit(m_capsule, id), NumberFormat::significant(15), m_locale);
}

QString SheetWriter::singleWithUnit(int id) const
{
    return single(id) + QLatin1Char(' ') + PropertyUnit(m_capsule, id);
}

void SheetWriter::font(int size, bool bold)
{
    m_printer.setFontSize(size);
    m_printer.setFontBold(bold);
}

// Puts the font back to regular body size before it returns, because the rows that follow rely on
// it. The gap adds to the line step that the last text has already made.
void SheetWriter::heading(const QString &text, int size, double gapAbove)
{
    font(size, true);
    m_printer.setCurrentX(kLeftMargin);
    m_printer.setCurrentY(m_printer.currentY() + gapAbove);
    m_printer.printLine(text);
    font(kTextSize, false);
}

// With a page height of 15000 and y at 12600, 2400 twips are left, so a section asking for 2500
// moves to a new page; exactly 2500 left would stay. newPage() puts the position at 0, 0, which is
// why both margins are set again.
void SheetWriter::newPageIfBelow(double room)
{
    if (m_printer.pageHeight() - m_printer.currentY() < room) {
        m_printer.newPage();
        m_printer.setCurrentX(kLeftMargin);
        m_printer.setCurrentY(kPageTop);
    }
}

void SheetWriter::title()
{
    m_printer.setCurrentX(kLeftMargin);
    m_printer.setCurrentY(kPageTop);
    font(kTitleSize, true);
    m_printer.printLine(QStringLiteral("OMVIK ZLT5 Individual Specifications"));
    // Printed while the title font is still set, so this gap is as high as a title line; the two
    // blank lines after the customer row have body height.
    m_printer.printLine(QString());
    font(kTextSize, false);
    row(QStringLiteral("Customer:"), QStringLiteral("Date:           Created:        Checked:"));
    m_printer.printLine(QString());
    m_printer.printLine(QString());
}

void SheetWriter::hardware()
{
    heading(QStringLiteral("Charger Hardware"), kHeadingSize, 0);
    const Rating &rating = ratingOf(GetDeviceTypeNumber(m_capsule) - 511);
    row(QStringLiteral("Charger Type: "), GetDeviceTypeText(m_capsule));
    row(QStringLiteral("Serial Number: "), GetSerialNumberText(m_capsule));
    row(QStringLiteral("Production Date: "), GetProductionDateText(m_capsule));
    row(QStringLiteral("Firmware Version: "), GetFirmwareVersionText(m_capsule, m_locale));
    row(QStringLiteral("Mains Input Voltage Range: "), QStringLiteral("100...264 VAC"));
    row(QStringLiteral("Max. Mains Current: "), QString::fromLatin1(rating.mainsCurrent));
    row(QStringLiteral("Max. Mains Power: "), QString::fromLatin1(rating.mainsPower));
    row(QStringLiteral("Charging Voltage Range: "), QString::fromLatin1(rating.voltageRange));
    row(QStringLiteral("Max. Charging Current: "), QString::fromLatin1(rating.chargingCurrent));
    row(QStringLiteral("Max. Charging Power: "), QString::fromLatin1(rating.chargingPower));
}

void SheetWriter::program(const QString &fileName)
{
    heading(QStringLiteral("Charger Program"), kHeadingSize, 200);
    row(QStringLiteral("File Name:"), SheetFileNameText(fileName));
    static const char *const kModes[] = {"Automatic", "Booster", "CAN"};
    // The mode comes from the capsule as stored, so its range is tested before it indexes kModes.
    row(QStringLiteral("Operation Mode:"),
        QString::fromLatin1(m_mode >= 0 && m_mode <= 2 ? kModes[m_mode] : "unknown"));
    if (m_mode == 1) {
        row(QStringLiteral("Ext. Current for OFF:"), withUnit(kParBoosterCurrentOff));
        row(QStringLiteral("Ext. Current for Full Power:"), withUnit(kParBoosterCurrentFull));
    }
    row(QStringLiteral("Nominal Battery Voltage:"), withUnit(kParNominalVoltage));
    row(QStringLiteral("Maximum Mains Current:"), m_mode == 2 ? QStringLiteral("N/A") : withUnit(kParMaxMainsCurrent));
    // shown() gives a floating-point value, so it is rounded before the comparison. For any result
    // but 1 the row is left out, not printed as off.
    if (RoundHalfEven(shown(kParVentilationBit)) == 1)
        row(QStringLiteral("Control Pilot:"), QStringLiteral("Ventilation Request ON"));
}

void SheetWriter::temperatureHandling()
{
    heading(QStringLiteral("Battery Temperature Handling"), kTextSize, 75);
    // Sensor k asks for decimal digit 3 - k: sensor 1 for digit 2, sensor 3 for digit 0. The pin
    // is 19 + k, which gives pins 20, 21 and 22.
    for (int k = 1; k <= 3; ++k) {
        const bool active = GetDecDigit(m_sensors, 3 - k) != 0;
        row(QStringLiteral("Batt. Temp. Sensor #%1: ").arg(k),
            active ? QStringLiteral("NTC 33kOhm/25°C, Pin %1 to 8, must be connected!").arg(19 + k)
                   : QStringLiteral("not active"));
    }
    const QString na = QStringLiteral("N/A");
    row(QStringLiteral("Temp. Coeff. Gassing Voltage:"), sensorsActive() ? singleWithUnit(kParTempCoefficient) : na);
    row(QStringLiteral("Reference Temp. for Voltages:"), sensorsActive() ? singleWithUnit(kParReferenceTemp) : na);
    // Exactly one of three rows closes this part: N/A without sensors, the ON and OFF temperatures
    // when the reduction mode is not 0, or the derating slope and its zero point when it is 0.
    if (!sensorsActive())
        row(QStringLiteral("Current Reduction:"), na);
    else if (raw(kParReductionMode) != 0)
        row(QStringLiteral("Batt. Temp. Hysteresis:"),
            QStringLiteral("ON below %1,  OFF above %2").arg(withUnit(kParHysteresisOn), withUnit(kParHysteresisOff)));
    else
        row(QStringLiteral("Battery Temp. Derating:"),
            QStringLiteral("%1,  0 A at %2").arg(withUnit(kParDeratingSlope), withUnit(kParDeratingZero)));
}

void SheetWriter::shutdownLimits()
{
    heading(QStringLiteral("Emergency Shutdown Limits"), kTextSize, 75);
    // Only the temperature limit depends on a sensor; the other three limits are printed in any
    // case.
    row(QStringLiteral("Max. Battery Temperature:"), sensorsActive() ? withUnit(kParShutdownTemperature) : QStringLiteral("N/A"));
    row(QStringLiteral("Max. Battery Voltage:"), withUnit(kParShutdownVoltage));
    row(QStringLiteral("Max. Battery Charge:"), withUnit(kParShutdownCharge));
    row(QStringLiteral("Max. Charging Time:"), withUnit(kParShutdownTime));
}

void SheetWriter::chargingProfile()
{
    // Modes other than 0 end here, before the heading, so the sheet shows no empty profile part.
    if (m_mode != 0)
        return;
    heading(QStringLiteral("Charging Profile"), kTextSize, 75);
    const int last = LastReachedSection(m_capsule);
    for (int s = 1; s <= last; ++s)
        section(s);
}

// Room is checked once, here, and condition() checks none. kSectionRoom must therefore cover the
// section's own row and the five condition rows that can follow; raise it if rows are added or the
// body font grows.
void SheetWriter::section(int s)
{
    const int base = SectionBaseId(s);
    newPageIfBelow(kSectionRoom);
    const int count = raw(base + kSecForwardCount);
    m_printer.setCurrentY(m_printer.currentY() + kRowGap);
    // The fourth text is a blank, not an empty string, when there are no conditions. An empty one
    // would switch PrintSheetRow to three columns and move current and voltage out of line with
    // the other sections.
    PrintSheetRow(m_printer, QStringLiteral("Section %1:").arg(s),
                  QStringLiteral("max. Current [A]: ") + single(base + kSecMaxCurrent),
                  QStringLiteral("max. Voltage [V]: ") + single(base + kSecMaxVoltage),
                  count >= 1 ? QStringLiteral("until") : QStringLiteral(" "), QString());
    // A section holds rows for five conditions; a larger count from a foreign file prints those five.
    const int printed = MinVal(count, kConditionsPerSection);
    // condition() gets the number of printed rows, not the stored count. With a stored count of 7
    // the fifth row is thus the last one and ends without a link.
    for (int k = 1; k <= printed; ++k)
        condition(base, k, printed);
}

void SheetWriter::condition(int base, int k, int count)
{
    // A condition takes three ids in a row: its type, its value at +1 and its link to the next
    // condition at +2.
    const int typeId = base + ConditionTypeOffset(k);
    const int type = raw(typeId);
    // The caption of a code is looked up by number in the string table, so a code from a foreign
    // file would print whatever text stands at that number; such a code is printed as it is.
    const QString caption = m_capsule.condTypes().isKnownCode(type)
        ? m_capsule.condTypes().GetTextOfCondType(std::int16_t(type), 1, m_english.offset())
        : QStringLiteral("unknown type %1").arg(type);
    // The link describes the step to the next condition, so the last one gets a blank. For the
    // others 0 prints the OR text and any other value the AND text.
    const QString link = k == count ? QStringLiteral(" ")
                                    : m_english.GetResText(raw(typeId + 2) == 0 ? kTextOr : kTextAnd);
    PrintSheetRow(m_printer, QStringLiteral(" "), QStringLiteral("-") + caption, QString(), single(typeId + 1), link);
}

// An empty comment prints nothing, neither a heading nor a new page.
void SheetWriter::notes(const QString &comment)
{
    if (comment.isEmpty())
        return;
    newPageIfBelow(kNotesRoom);
    heading(QStringLiteral("Notes"), kHeadingSize, 200);
    m_printer.setCurrentY(m_printer.currentY() + 25);
    PrintNotesText(m_printer, comment);
}

/// The state of the notes while a comment is cut into rows.
class NotesLayout
{
public:
    explicit NotesLayout(PagePrinter &printer) : m_printer(printer) {}
    void run(const QString &text);

private:
    void printRow();
    /// The row is full at text[i]: the row goes out and the line goes on in the next one.
    void breakRow(const QString &text, qsizetype i);
    /// A TAB at text[i]; gives the index of the last TAB of the run it starts.
    qsizetype tab(const QString &text, qsizetype i);
    // The text of the active column, as a reference, so that run() and breakRow() append without
    // asking which column is in use.
    QString &column() { return m_inColumn2 ? m_b : m_a; }

    // The limits are compared with m_count before a character is added, so a column takes one
    // character more than its limit: 80 lets 81 in, and 43 lets 44 into column 2.
    static constexpr int kFirstRowLimit = 80;
    static constexpr int kRowLimit = 74;
    // A TAB reaches column 2 only if column 1 holds at most 31 characters; longer text would run
    // into the second column.
    static constexpr int kColumn1TabLimit = 31;
    static constexpr int kColumn2Limit = 43;

    PagePrinter &m_printer;
    QString m_a;
    QString m_b;
    bool m_inColumn2 = false;
    // Counts the active column, not the whole row: the move to column 2 starts it again at 0.
    int m_count = 0;
    int m_limit = kFirstRowLimit;
};

void NotesLayout::printRow()
{
    PrintSheetRow(m_printer, m_a, m_b, QString(), QString(), QString());
}

// If the characters on both sides of the break are not spaces, the row gets a hyphen and text[i]
// opens the next row. With "a" as the last character and "b" at i, the row ends in "a-" and the
// next starts with "b". A space at i is dropped, so the next row does not start indented.
void NotesLayout::breakRow(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    // text.at(i - 1) exists because run() calls this only once m_count is above the limit, so
    // characters have come before i.
    if (c != u' ' && text.at(i - 1) != u' ') {
        column() += u'-';
        printRow();
        m_a = c;
        m_b.clear();
        m_count = 1;
    } else {
        printRow();
        m_a.clear();
        m_b.clear();
        if (c != u' ')
            m_a = c;
        m_count = 0;
    }
    // Reset after the row is out, because column() above still needs the old value to put the
    // hyphen into the right column. The text goes on in column 1 even if column 2 was the full
    // one.
    m_inColumn2 = false;
    m_limit = kRowLimit;
}

// In column 1 a TAB moves on to column 2, or ends the row if there is too much text; in column 2
// it becomes a single space.
qsizetype NotesLayout::tab(const QString &text, qsizetype i)
{
    if (m_inColumn2) {
        ++m_count;
        m_b += u' ';
        m_limit = kColumn2Limit;
    } else {
        m_limit = kColumn1TabLimit;
    }
    // A run of TABs counts as one. The index of the last is returned, and the loop in run() steps
    // past it.
    while (i + 1 < text.size() && text.at(i + 1) == u'\t')
        ++i;
    // From column 1, 31 characters pass and the text goes on in column 2; with 32 the row is
    // printed and the text goes on in column 1 of the next. In column 2 the added space is already
    // counted, so 43 characters plus the TAB end the row.
    if (m_count > m_limit) {
        printRow();
        m_a.clear();
        m_b.clear();
        m_limit = kRowLimit;
        m_inColumn2 = false;
        m_count = 0;
    } else {
        if (!m_inColumn2) {
            m_inColumn2 = true;
            m_count = 0;
        }
        m_limit = kColumn2Limit;
    }
    return i;
}

void NotesLayout::run(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Tested for each character, before it is handled, so a row printed in this step has its
        // room. y changes only when a row is printed, so the test gives the same answer in
        // between.
        if (m_printer.pageHeight() - m_printer.currentY() < kNotesRowRoom) {
            m_printer.newPage();
            m_printer.setCurrentX(kLeftMargin);
            m_printer.setCurrentY(kPageTop);
        }
        const QChar c = text.at(i);
        // Tested before the full-row case, so a row that is exactly full when CR LF comes is
        // printed once, without an empty row after it. A CR or LF outside such a pair is handled
        // like any other character.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            printRow();
            m_a.clear();
            m_b.clear();
            ++i;
            m_count = 0;
            m_inColumn2 = false;
            m_limit = kRowLimit;
        } else if (m_count > m_limit) {
            breakRow(text, i);
        } else if (c == u'\t') {
            i = tab(text, i);
        } else {
            column() += c;
            ++m_count;
        }
    }
    // Prints what is left after the last break. Text that ends in CR LF therefore gives one empty
    // row at the end.
    printRow();
}

} // namespace

QString SheetFileNameText(const QString &fileName)
{
    return fileName.isEmpty() ? QStringLiteral("<none>") : fileName;
}

QString SheetNumberText(double value, const QLocale &locale)
{
    // Fifteen digits hide the rounding noise of a double: 0.1 + 0.2, held as 0.30000000000000004,
    // prints as 0.3.
    return FormatNumber(value, NumberFormat::significant(15), locale);
}

QString SheetSingleText(double value, const QLocale &locale)
{
    // Seven digits match what a float holds. 0.1 becomes 0.10000000149 in single precision and
    // still prints as 0.1, while 15 digits would show the noise.
    return FormatNumber(double(float(value)), NumberFormat::significant(7), locale);
}

void PrintSheetRow(PagePrinter &printer, const QString &c1, const QString &c2, const QString &c3,
                   const QString &c4, const QString &c5)
{
    printer.setCurrentX(kLeftMargin);
    printer.setCurrentY(printer.currentY() + kRowGap);
    // Taken before the first text is printed, because printLine moves y down. The other columns go
    // back to this y, and the last of them leaves y one line below it for the next row.
    const double y0 = RoundHalfEven(printer.currentY());
    printer.printLine(c1);
    const auto at = [&](double x, const QString &text) {
        printer.setCurrentX(x);
        printer.setCurrentY(y0);
        printer.printLine(text);
    };
    // c4 alone decides the layout: when it is empty, c5 is not printed, whatever it holds.
    if (c4.isEmpty()) {
        at(kThreeColumns[1], c2);
        at(kThreeColumns[2], c3);
    } else {
        at(kFiveColumns[1], c2);
        at(kFiveColumns[2], c3);
        at(kFiveColumns[3], c4);
        at(kFiveColumns[4], c5);
    }
}

void PrintNotesText(PagePrinter &printer, const QString &text)
{
    NotesLayout(printer).run(text);
}

bool PrintDataSheet(PagePrinter &printer, const Capsule &capsule, const QString &comment,
                             const QString &fileName, const QLocale &locale)
{
    SheetWriter sheet(printer, capsule, locale);
    sheet.title();
    sheet.hardware();
    sheet.program(fileName);
    sheet.temperatureHandling();
    sheet.shutdownLimits();
    sheet.chargingProfile();
    sheet.notes(comment);
    // Reached on every path, as no part returns a failure; errors of the print job show up only in
    // this result.
    return printer.endDocument();
}

} // namespace kw
