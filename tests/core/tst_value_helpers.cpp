/*
 * Runs the value helpers of namespace kw against tables of inputs and expected results: limiting,
 * splitting numbers into bytes and decimal digits, rounding, number separators, shortening text
 * and taking the file name from a path. Qt Test calls a test slot once for each row added by the
 * slot of the same name ending in _data, and QFETCH finds a column by its name and type, so both
 * must agree in the two slots. The rows share no state and can be added or reordered freely. Text
 * is measured by character count here, which keeps the shortening results independent of fonts.
 */
#include "value_helpers.h"

#include <QTest>

using namespace kw;

class TestValueHelpers : public QObject
{
    Q_OBJECT

private slots:
    void limits_data();
    void limits();
    void identifierBytes_data();
    void identifierBytes();
    void getDecDigit_data();
    void getDecDigit();
    void setDecDigit_data();
    void setDecDigit();
    void roundHalfEven_data();
    void roundHalfEven();
    void convertSeparators_data();
    void convertSeparators();
    void fitTextToWidth_data();
    void fitTextToWidth();
    // Has no _data slot because it loops over the widths itself.
    void fitTextToWidthEndsForEveryWidth();
    void fileNameOfPath_data();
    void fileNameOfPath();
};

void TestValueHelpers::limits_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("expected");
    QTest::addRow("inside") << 5.0 << 0.0 << 10.0 << 5.0;
    QTest::addRow("below") << -5.0 << 0.0 << 65535.0 << 0.0;
    QTest::addRow("above") << 70000.0 << 0.0 << 65535.0 << 65535.0;
    // With crossed bounds the upper one wins. Raising first and lowering second gives max(5, 10) =
    // 10, then min(10, 3) = 3; the opposite order would end at 10.
    QTest::addRow("low above high gives high") << 5.0 << 10.0 << 3.0 << 3.0;
}

void TestValueHelpers::limits()
{
    QFETCH(double, x);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, expected);
    QCOMPARE(LimitVal(x, low, high), expected);
}

void TestValueHelpers::identifierBytes_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("lo");
    // 1 * 256 + 169 = 425.
    QTest::addRow("425") << 425 << 1 << 169;
    QTest::addRow("0") << 0 << 0 << 0;
    QTest::addRow("65535") << 65535 << 255 << 255;
    QTest::addRow("negative") << -3 << 0 << 0;
    // The value is limited before it is split. Cutting off the upper bits instead would leave
    // 70000 - 65536 = 4464, that is 17 and 112.
    QTest::addRow("above 16 bits") << 70000 << 255 << 255;
}

void TestValueHelpers::identifierBytes()
{
    QFETCH(int, value);
    QFETCH(int, hi);
    QFETCH(int, lo);
    QCOMPARE(int(HiByte(value)), hi);
    QCOMPARE(int(LoByte(value)), lo);
    // Only values within 16 bits survive the round trip: -3 splits into 0 and 0, 70000 into 255
    // and 255, and neither pair leads back to the input.
    if (value >= 0 && value <= 65535)
        QCOMPARE(MakeParID(hi, std::uint8_t(lo)), value);
}

void TestValueHelpers::getDecDigit_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("digit");
    QTest::addRow("100 hundreds") << 100 << 2 << 1;
    QTest::addRow("100 units") << 100 << 0 << 0;
    QTest::addRow("15 tens") << 15 << 1 << 1;
    // Positions count from 0 at the units, so position 4 of 54321 is the leading 5. A higher
    // position is held at 4 and does not read as 0.
    QTest::addRow("position 7 reads position 4") << 54321 << 7 << 5;
    QTest::addRow("negative position reads units") << 54321 << -2 << 1;
    // The units digit of 65535, not of 99999, is read.
    QTest::addRow("value above 65535 is limited") << 99999 << 0 << 5;
    QTest::addRow("negative value reads 0") << -12 << 0 << 0;
}

void TestValueHelpers::getDecDigit()
{
    QFETCH(int, value);
    QFETCH(int, position);
    QFETCH(int, digit);
    QCOMPARE(int(GetDecDigit(value, position)), digit);
}

void TestValueHelpers::setDecDigit_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("digit");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected");
    QTest::addRow("clear units") << 2 << 0 << 0 << 0;
    QTest::addRow("set tens of 100") << 100 << 1 << 1 << 110;
    QTest::addRow("set tens of 102") << 102 << 1 << 1 << 112;
    QTest::addRow("clear hundreds") << 111 << 0 << 2 << 11;
    QTest::addRow("same digit") << 121 << 2 << 1 << 121;
    // The hundreds of 1 are a leading zero; setting them to 1 adds 100.
    QTest::addRow("beyond the value's digits") << 1 << 1 << 2 << 101;
}

void TestValueHelpers::setDecDigit()
{
    QFETCH(int, value);
    QFETCH(int, digit);
    QFETCH(int, position);
    QFETCH(int, expected);
    // SetDecDigit changes its argument in place, so it gets a variable of its own.
    std::int32_t v = value;
    SetDecDigit(v, std::uint8_t(digit), position);
    QCOMPARE(v, expected);
    // Reading the digit back shows that the setter and the getter count positions the same way.
    QCOMPARE(int(GetDecDigit(v, position)), digit);
}

void TestValueHelpers::roundHalfEven_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // Halves are exact in binary, so these rows are true ties and go to the even neighbour.
    // Rounding away from zero would give 1 here, 3 for 2.5 and -3 for -2.5.
    QTest::addRow("0.5") << 0.5 << 0.0;
    QTest::addRow("1.5") << 1.5 << 2.0;
    QTest::addRow("2.5") << 2.5 << 2.0;
    QTest::addRow("-2.5") << -2.5 << -2.0;
    QTest::addRow("50.5") << 50.5 << 50.0;
    QTest::addRow("51.5") << 51.5 << 52.0;
    QTest::addRow("2.49") << 2.49 << 2.0;
}

void TestValueHelpers::roundHalfEven()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(RoundHalfEven(x), expected);
}

void TestValueHelpers::convertSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QLocale>("from");
    QTest::addColumn<QLocale>("to");
    QTest::addColumn<QString>("expected");
    const QLocale germany(QLocale::German, QLocale::Germany);
    // Swiss German writes a decimal point where Germany writes a comma, so the country matters as
    // well as the language.
    const QLocale switzerland(QLocale::German, QLocale::Switzerland);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    QTest::addRow("German decimal comma to point") << "72,5" << germany << switzerland << "72.5";
    QTest::addRow("equal locales unchanged") << "72,5" << germany << germany << "72,5";
    // Both separators trade places, which two replacements in a row cannot do: commas to points
    // gives 1.234.5, and points to commas then gives 1,234,5.
    QTest::addRow("US thousands to German") << "1,234.5" << us << germany << "1.234,5";
    QTest::addRow("other characters kept") << "-0,3 V" << germany << us << "-0.3 V";
}

void TestValueHelpers::convertSeparators()
{
    QFETCH(QString, text);
    QFETCH(QLocale, from);
    QFETCH(QLocale, to);
    QFETCH(QString, expected);
    QCOMPARE(ConvertSeparators(text, from, to), expected);
}

// Width of a text in this fixture: one unit per character.
static int charWidth(const QString &text) { return int(text.size()); }

void TestValueHelpers::fitTextToWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::addRow("fits unchanged") << "OMVIK Kennwerk ZLT5" << 100 << "OMVIK Kennwerk ZLT5";
    // 80 characters are fewer than the width of 85, but more than the 78.2 that 92 % of it allows,
    // so this row is cut all the same.
    const QString path = QStringLiteral("OMVIK Kennwerk ZLT5 - /home/service/profiles/customers/2026/forklift-80V-gel.pfl");
    // 80 characters, one step to 77 (fits 85 * 0.92): left = round(80 * 0.5225 - 1) = 41, right = round(80 * 0.4275 - 1) = 33.
    QTest::addRow("long path cut in the middle") << path << 85 << path.left(41) + "..." + path.right(33);
}

void TestValueHelpers::fitTextToWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    const QString fitted = FitTextToWidth(text, width, charWidth);
    QCOMPARE(fitted, expected);
    QVERIFY(width * 0.92 >= fitted.size());
}

// By the arithmetic of the 80-character row, a text of 11 characters would become 5 + 3 + 4 = 12,
// and one of 12 would stay at 12. A loop that waits only for the text to fit would therefore never
// end.
void TestValueHelpers::fitTextToWidthEndsForEveryWidth()
{
    // Short texts no longer shrink by a step; a very narrow window must not hang the title update.
    const QString title = QStringLiteral("OMVIK Kennwerk ZLT5 - /tmp/a.pfl");
    // The title has 32 characters and first fits at width 35 (35 * 0.92 = 32.2), so the range
    // covers widths on both sides of that point, and 0, where no text but an empty one fits.
    for (int width = 0; width < 40; ++width) {
        const QString fitted = FitTextToWidth(title, width, charWidth);
        QVERIFY(fitted.size() <= title.size());
        // A text that still does not fit stopped because no further step shortens it.
        if (fitted.size() > width * 0.92)
            QCOMPARE(FitTextToWidth(fitted, 0, charWidth), fitted);
    }
}

void TestValueHelpers::fileNameOfPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Backslashes must split the path on every platform; on Linux, QFileInfo would take this whole
    // text as the file name.
    QTest::addRow("backslashes") << R"(C:\a\b\x.pfl)" << "x.pfl";
    QTest::addRow("slashes") << "/home/u/x.pfl" << "x.pfl";
    QTest::addRow("no folder") << "x.pfl" << "x.pfl";
    // Nothing follows the last separator, so the result is empty and not the folder's name.
    QTest::addRow("ends in separator") << R"(C:\a\)" << "";
}

void TestValueHelpers::fileNameOfPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(FileNameOfPath(path), expected);
}

// No application object is made: the helpers are called directly, and charWidth stands in for font
// metrics, which would need one.
QTEST_APPLESS_MAIN(TestValueHelpers)
#include "tst_value_helpers.moc"
