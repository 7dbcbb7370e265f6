#include "csv_reader.h"
#include "result_record.h"
#include "result_records.h"

#include <QJsonDocument>
#include <QTest>

Q_DECLARE_METATYPE(kw::ResultRecord)

using namespace kw;

class TestResultRecord : public QObject
{
    Q_OBJECT

private slots:
    void jsonGivesTheRecordBack_data();
    void jsonGivesTheRecordBack();
    void malformedJsonIsRefused_data();
    void malformedJsonIsRefused();
    void timesAreUtcToTheMillisecond_data();
    void timesAreUtcToTheMillisecond();
    void csvFieldsSurviveASpreadsheet_data();
    void csvFieldsSurviveASpreadsheet();
};

void TestResultRecord::jsonGivesTheRecordBack_data()
{
    QTest::addColumn<ResultRecord>("record");
    QTest::addRow("every field") << test::fullRecord(QStringLiteral("23456"), test::utc(15, 10, 41, 7, 123));
    QTest::addRow("a pass") << test::passRecord(QStringLiteral("23457"), test::utc(15, 23, 59, 59, 999));
    ResultRecord aborted = test::passRecord(QStringLiteral("23458"), test::utc(16, 0, 0));
    aborted.result = UnitResult::Aborted;
    aborted.end = {};
    QTest::addRow("aborted, no end") << aborted;
}

void TestResultRecord::jsonGivesTheRecordBack()
{
    QFETCH(ResultRecord, record);
    // Through text, as the spool and a line controller have it.
    const QByteArray text = QJsonDocument(ResultRecordToJson(record)).toJson(QJsonDocument::Compact);
    const std::optional<ResultRecord> back = ResultRecordFromJson(QJsonDocument::fromJson(text).object());
    QVERIFY(back);
    QCOMPARE(*back, record);
    QCOMPARE(back->start.timeSpec(), Qt::UTC);
    QCOMPARE(ResultRecordToJson(record).value("rowsRepairedCount").toInt(), record.rowsRepaired.size());
}

void TestResultRecord::malformedJsonIsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addRow("no id") << "id" << QJsonValue("");
    QTest::addRow("unknown result") << "result" << QJsonValue("passed");
    QTest::addRow("start without milliseconds") << "start" << QJsonValue("2026-12-15T10:41:07Z");
    QTest::addRow("start in local time") << "start" << QJsonValue("2026-12-15T10:41:07.000");
    QTest::addRow("no such day") << "end" << QJsonValue("2026-02-30T10:41:07.000Z");
}

void TestResultRecord::malformedJsonIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QJsonObject object = ResultRecordToJson(test::fullRecord(QStringLiteral("1"), test::utc(15, 10, 0)));
    QVERIFY(ResultRecordFromJson(object));
    object.insert(field, value);
    QVERIFY(!ResultRecordFromJson(object));
}

void TestResultRecord::timesAreUtcToTheMillisecond_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::addRow("UTC") << test::utc(15, 10, 41, 7, 5) << "2026-12-15T10:41:07.005Z";
    QTest::addRow("an offset") << QDateTime(QDate(2026, 12, 15), QTime(11, 41, 7, 5), Qt::OffsetFromUTC, 3600)
                               << "2026-12-15T10:41:07.005Z";
    QTest::addRow("across midnight") << QDateTime(QDate(2027, 1, 1), QTime(0, 30), QTimeZone("Europe/Berlin"))
                                     << "2026-12-31T23:30:00.000Z";
    // 02:30 of that day does not exist in Berlin (CTest runs this test there): read as local time,
    // the text would be lost.
    QTest::addRow("a daylight-saving gap elsewhere") << QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC)
                                                     << "2026-03-29T02:30:00.000Z";
}

void TestResultRecord::timesAreUtcToTheMillisecond()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(RecordTimeText(time), text);
    const QDateTime back = RecordTimeFromText(text);
    QCOMPARE(back, time);
    QCOMPARE(back.timeSpec(), Qt::UTC);
}

void TestResultRecord::csvFieldsSurviveASpreadsheet_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addRow("plain") << "ZLT519" << "ZLT519";
    QTest::addRow("a comma") << "Linie 3, Platz 2" << "\"Linie 3, Platz 2\"";
    QTest::addRow("quotes") << "Platz \"Süd\"" << "\"Platz \"\"Süd\"\"\"";
    QTest::addRow("a line break") << "Rows differ:\nA" << "\"Rows differ:\nA\"";
    QTest::addRow("CR LF") << "a\r\nb" << "\"a\r\nb\"";
    QTest::addRow("a leading blank") << " 23456" << "\" 23456\"";
    QTest::addRow("empty") << "" << "";
    // What a spreadsheet would run as a formula stays text: a leading ' (quoted where it must be).
    QTest::addRow("a formula") << "=1+2" << "'=1+2";
    QTest::addRow("a link formula") << "=HYPERLINK(\"http://x\",\"y\")" << "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"";
    QTest::addRow("a plus") << "+49 170" << "'+49 170";
    QTest::addRow("a minus") << "-5" << "'-5";
    QTest::addRow("an at") << "@SUM(A1)" << "'@SUM(A1)";
    QTest::addRow("a tab") << "\tx" << "'\tx";
    QTest::addRow("an equals sign inside") << "U=57.6 V" << "U=57.6 V";
}

void TestResultRecord::csvFieldsSurviveASpreadsheet()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(CsvField(text), field);

    ResultRecord record = test::fullRecord(QStringLiteral("23456"), test::utc(15, 10, 41, 7, 123));
    record.errorText = text;
    const QList<QStringList> rows = test::readCsv(QString::fromUtf8(ResultCsvHeader() + ResultCsvRow(record)));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).size(), rows.at(0).size());
    const QString shown = text.isEmpty() || !QStringLiteral("=+-@\t").contains(text.front()) ? text : QLatin1Char('\'') + text;
    QCOMPARE(rows.at(1).at(rows.at(0).indexOf("error")), shown);
    QCOMPARE(rows.at(1).at(rows.at(0).indexOf("station")), record.station);
}

QTEST_GUILESS_MAIN(TestResultRecord)
#include "tst_result_record.moc"
