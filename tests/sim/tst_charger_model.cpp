/*
 * Feeds bytes to a ChargerModel as a connected tool would and compares its replies, its active
 * profile and its log with what is expected. The helpers of simtest build the request frames;
 * Charger pairs a model with its random login word and fills that word into texts. A session has
 * an order the tests depend on: the login line, then gets and sets, then logout, where sets made
 * after a download start reach the active profile only at the download end. The later tests switch
 * on ChargerFaults to disturb this exchange, and the last ones check the log line format and the
 * parsing of fault arguments.
 */
#include "charger_model.h"
#include "frame_codec.h"
#include "frame_log.h"
#include "sim_test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kw;
using namespace kw::sim;
using namespace simtest;

// The test tables store their columns by meta type, which is what lets QFETCH return these
// structs. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(kw::sim::ChargerFaults)
Q_DECLARE_METATYPE(kw::sim::ChargerIdentity)

namespace {

/// Stands for the login word in table rows: "<L>" the word, "<U>" in capitals, "<S>" one letter short.
QByteArray withLoginWord(QByteArray text, const QByteArray &word)
{
    // The word is seven lower-case letters, so the capitals differ from it in every place and the
    // first six letters are one short. Bytes without a placeholder pass unchanged, which is why
    // whole frames can go through here too.
    return text.replace("<L>", word).replace("<U>", word.toUpper()).replace("<S>", word.left(6));
}

/// A charger with a fresh login word, logged in unless told otherwise.
struct Charger
{
    // The login in the body already runs under the given faults: a model that hangs up after 0
    // frames or garbles its input is in that state before the test sends anything.
    explicit Charger(ChargerFaults faults = {}, ChargerIdentity identity = {}, bool logIn = true)
        : word(randomLoginWord()), model(word, identity, std::move(faults))
    {
        if (logIn)
            model.receive(word + "\r\n");
    }

    /// Feeds text with "<L>" standing for the login word; the replies that came back.
    QByteArray feed(const QByteArray &text) { return model.receive(withLoginWord(text, word)); }
    int activeValue(int id) const { return model.activeProfile().GetDataFromCapsule(HiByte(id), LoByte(id)); }

    // Must stay declared before model: members are initialised in the order of declaration, and
    // the model's constructor reads the word.
    QByteArray word;
    ChargerModel model;
};

// Only a placeholder, so it has to go through feed() or withLoginWord(); handed straight to
// receive() it would not log in.
const QByteArray kLogin = QByteArrayLiteral("<L>\r\n");

} // namespace

// No charger is kept as a member. Tests that need one build it themselves, so no login, download
// or fault carries over from one row to the next.
class TestChargerModel : public QObject
{
    Q_OBJECT

private slots:
    void loginGating_data();
    void loginGating();
    void textsAreTakenOutOfTheFrameStream_data();
    void textsAreTakenOutOfTheFrameStream();
    void repliesToRequests_data();
    void repliesToRequests();
    void identityRows_data();
    void identityRows();
    void whereSetsGo_data();
    void whereSetsGo();
    void downloadEndActivatesAndDumps();
    void logoutEndsTheSession();
    void loadedProfileKeepsTheChargersIdentity();
    void aLogoutTakesTheUnitAwayAndTheNextComes();
    void faults_data();
    void faults();
    void lineFaultsAreReproducible();
    void corruptInChangesWhatTheChargerReads();
    void logRecordsBothDirectionsWithoutTheLoginWord();
    void logLines_data();
    void logLines();
    void faultArguments_data();
    void faultArguments();
};

void TestChargerModel::loginGating_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("chunkSize"); // 0: all at once
    QTest::addColumn<bool>("loggedIn");

    QTest::addRow("login text") << kLogin << 0 << true;
    QTest::addRow("login text one byte at a time") << kLogin << 1 << true;
    QTest::addRow("after three wake-up texts") << QByteArray("dummy\r\ndummy\r\ndummy\r\n<L>\r\n") << 3 << true;
    // The length is given because the noise starts with a zero byte, at which the constructor
    // would otherwise stop. The noise ends in CR LF, so the login still has a line of its own.
    QTest::addRow("after line noise") << QByteArray("\x00\xFF\x03zz\r\n", 7) + kLogin << 0 << true;
    QTest::addRow("after a frame") << get(1) + kLogin << 2 << true;
    // Noise glued to a frame makes no frame: the login is then not alone on its line, and a charger that
    // reads the login as the whole line refuses it (the link's next try ends the line first).
    QTest::addRow("after line noise and a frame") << QByteArray("\xFFq\r") + get(1) + kLogin << 2 << false;
    QTest::addRow("word without CR LF") << QByteArray("<L>") << 0 << false;
    QTest::addRow("word with LF only") << QByteArray("<L>\n") << 0 << false;
    QTest::addRow("word in capitals") << QByteArray("<U>\r\n") << 0 << false;
    QTest::addRow("word one letter short") << QByteArray("<S>\r\n") << 0 << false;
    QTest::addRow("wake-up texts only") << QByteArray("dummy\r\ndummy\r\n") << 0 << false;
    QTest::addRow("a get without login") << get(1) << 0 << false;
    // The login is read as the whole line up to CR LF: glued to the resync filler it is no login.
    QTest::addRow("right behind the filler") << ResyncFiller() + "<L>\r\n" << 0 << false;
    QTest::addRow("behind the filler and a line end") << ResyncFiller() + "\r\n<L>\r\n" << 0 << true;
}

void TestChargerModel::loginGating()
{
    QFETCH(QByteArray, text);
    QFETCH(int, chunkSize);
    QFETCH(bool, loggedIn);

    Charger charger({}, {}, false);
    const QByteArray bytes = withLoginWord(text, charger.word);
    QByteArray replies;
    // A chunk size of 0 passes everything in one call, as mid() with -1 takes the rest. With size
    // 3 the wake-up row, 3 * 7 + 9 = 30 bytes, arrives in ten calls whose borders fall at
    // different places in the texts.
    for (qsizetype at = 0; at < bytes.size(); at += chunkSize > 0 ? chunkSize : bytes.size())
        replies += charger.model.receive(bytes.mid(at, chunkSize > 0 ? chunkSize : -1));

    QVERIFY2(replies.isEmpty(), "nothing is answered before the login");
    QCOMPARE(charger.model.loggedIn(), loggedIn);
    // One more get tells the two states apart from outside as well: only a logged-in charger
    // answers it.
    QCOMPARE(charger.model.receive(get(1)), loggedIn ? typeDigitReply() : QByteArray());
}

void TestChargerModel::textsAreTakenOutOfTheFrameStream_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::addRow("wake-up text") << QByteArray("dummy\r\n");
    // The five bytes 02 42 00 01 08 announce a frame of eight, so the letters "dum" would just
    // fill the gap. The model has to recognise the text and drop the half frame instead of
    // swallowing the text as its rest.
    QTest::addRow("wake-up text after half a frame") << get(1).left(5) + "dummy\r\n";
    // A retry after a torn frame: wake-up texts and a new login.
    QTest::addRow("retry after half a frame") << get(1).left(5) + "dummy\r\ndummy\r\ndummy\r\n" + kLogin;
}

void TestChargerModel::textsAreTakenOutOfTheFrameStream()
{
    QFETCH(QByteArray, text);

    Charger charger;
    QCOMPARE(charger.feed(text), QByteArray());
    // Sent without a new login in between: neither the text nor the torn frame may end the session
    // or spoil the next whole frame.
    QCOMPARE(charger.model.receive(get(1)), typeDigitReply());
    QVERIFY(charger.model.loggedIn());
}

void TestChargerModel::repliesToRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    QTest::addRow("get property 1") << hex("02 42 00 01 08 00 4D 03") << typeDigitReply();
    // Shows the frame layout: 0A is the length of the whole frame, ten bytes, and 05 A0 is 1440.
    // The checksum adds up everything before it, 02+41+00+14+0A+05+A0 = 0x106, and is sent as 01
    // 06 ahead of the end byte 03.
    QTest::addRow("set property 20 to 1440") << hex("02 41 00 14 0A 05 A0 01 06 03") << hex("02 45 00 14 09 06 00 6A 03");
    QTest::addRow("get property 20 carrying 1440") << get(20) << hex("02 43 00 14 0A 05 A0 01 08 03");
    QTest::addRow("get firmware") << hex("02 42 00 06 08 00 52 03") << hex("02 43 00 06 0A 00 CC 01 21 03");
    // The value byte 07 is counted in the length and the checksum (0x68), but the reply is the
    // same as to a plain get.
    QTest::addRow("get with a value byte") << hex("02 42 00 14 09 07 00 68 03") << hex("02 43 00 14 0A 05 A0 01 08 03");
    QTest::addRow("download start") << hex("02 41 F0 00 09 16 01 52 03") << hex("02 45 F0 00 09 16 01 56 03");
    QTest::addRow("download end") << hex("02 41 F0 00 09 1B 01 57 03") << hex("02 45 F0 00 09 1B 01 5B 03");
    QTest::addRow("logout") << hex("02 41 F0 01 09 04 01 41 03") << hex("02 45 F0 01 09 04 01 45 03");
    // This and the next three frames have correct checksums, so it is their content that is
    // refused: the reply has code 44 and value 15, where an accepted set gets 45 and 06.
    QTest::addRow("set of an identity row") << hex("02 41 00 03 0A 00 01 00 51 03") << hex("02 44 00 03 09 15 00 67 03");
    QTest::addRow("set of an id without a row") << hex("02 41 00 18 0A 00 01 00 66 03") << hex("02 44 00 18 09 15 00 7C 03");
    QTest::addRow("download command with a wrong byte") << hex("02 41 F0 00 09 05 01 41 03") << hex("02 44 F0 00 09 15 01 54 03");
    QTest::addRow("unknown command id") << hex("02 41 F0 02 09 04 01 42 03") << hex("02 44 F0 02 09 15 01 56 03");
    // A get that cannot be served is met with silence, unlike a set to the same id 24, which is
    // refused with a frame.
    QTest::addRow("get of an id without a row") << get(24) << QByteArray();
    QTest::addRow("get of the root row") << get(0) << QByteArray();
    QTest::addRow("get of a command id") << get(kDownloadId) << QByteArray();
    // The bytes add up to 0x4D but the frame says 4E. A damaged frame gets no answer at all, not
    // even a refusal.
    QTest::addRow("checksum off by one") << hex("02 42 00 01 08 00 4E 03") << QByteArray();
    QTest::addRow("a reply code from the tool") << hex("02 43 00 14 0A 05 A0 01 08 03") << QByteArray();
}

void TestChargerModel::repliesToRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    Charger charger;
    // Compared as spaced hex so that a failure prints readable bytes.
    QCOMPARE(charger.model.receive(request).toHex(' '), reply.toHex(' '));
}

void TestChargerModel::identityRows_data()
{
    QTest::addColumn<ChargerIdentity>("identity");
    QTest::addColumn<bool>("oldFirmware");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");

    // The six values all differ from each other, so a row that answered with a neighbour's value
    // would be noticed.
    const ChargerIdentity own{30, 1, 2345, 4711, 2024, 205};
    QTest::addRow("type digit") << own << false << int(kParTypeLastDigit) << 30;
    QTest::addRow("serial high word") << own << false << int(kParSerialMsb) << 1;
    QTest::addRow("serial low word") << own << false << int(kParSerialLsb) << 2345;
    QTest::addRow("date word") << own << false << int(kParProductionDate) << 4711;
    QTest::addRow("year") << own << false << int(kParProductionYear) << 2024;
    QTest::addRow("firmware") << own << false << int(kParFirmwareVersion) << 205;
    // The fault overrides the 205 given in the identity.
    QTest::addRow("old firmware") << own << true << int(kParFirmwareVersion) << kOldFirmwareVersion;
    QTest::addRow("default firmware") << ChargerIdentity{} << false << int(kParFirmwareVersion) << 204;
}

void TestChargerModel::identityRows()
{
    QFETCH(ChargerIdentity, identity);
    QFETCH(bool, oldFirmware);
    QFETCH(int, id);
    QFETCH(int, value);

    ChargerFaults faults;
    faults.oldFirmware = oldFirmware;
    Charger charger(faults, identity);
    const QByteArray reply = charger.model.receive(get(id));
    QVERIFY(CheckReceivedFrame(reply));
    QVERIFY(JudgeReply(reply, kOpGetProp, HiByte(id), LoByte(id)).accepted);
    QCOMPARE(DecodeValue(GetFrameValueBytes(reply)), value);
    // The reply and the active profile must agree, so the identity is part of the profile and not
    // just put into the answers.
    QCOMPARE(charger.activeValue(id), value);
}

void TestChargerModel::whereSetsGo_data()
{
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<int>("activeNominalVoltage"); // raw value of row 20 in the active profile afterwards

    const int kDefault = 1440;
    QTest::addRow("outside a download, at once") << QList<QByteArray>{set(20, 1000)} << 1000;
    QTest::addRow("one value byte") << QList<QByteArray>{request(kOpSetProp, 20, QByteArray(1, char(100)))} << 100;
    QTest::addRow("inside a download, not before its end") << QList<QByteArray>{downloadStart(), set(20, 1000)} << kDefault;
    QTest::addRow("download end activates") << QList<QByteArray>{downloadStart(), set(20, 1000), downloadEnd()} << 1000;
    // The login is needed for the last frame to be looked at. The download end then finds no open
    // download, so the 1000 sent before the logout is gone and 1440 stays.
    QTest::addRow("logout drops an unfinished download")
        << QList<QByteArray>{downloadStart(), set(20, 1000), logout(), kLogin, downloadEnd()} << kDefault;
    // The second download sets only row 25. Row 20 still holding 1000 afterwards shows that its
    // working copy was taken from the active profile and not from the defaults.
    QTest::addRow("a new download starts from the active profile")
        << QList<QByteArray>{downloadStart(), set(20, 1000), downloadEnd(), downloadStart(), set(25, 300), downloadEnd()}
        << 1000;
    QTest::addRow("end without a start changes nothing") << QList<QByteArray>{downloadEnd()} << kDefault;
    // Row 1 belongs to the identity. The refusal does not break off the download, and the type
    // digit is checked to be 9 after every row.
    QTest::addRow("refused set of an identity row leaves the profile")
        << QList<QByteArray>{downloadStart(), set(1, 1000), downloadEnd()} << kDefault;
}

void TestChargerModel::whereSetsGo()
{
    QFETCH(QList<QByteArray>, requests);
    QFETCH(int, activeNominalVoltage);

    Charger charger;
    // Through feed() and not receive(), because one row has a login among its requests.
    for (const QByteArray &r : requests)
        charger.feed(r);
    QCOMPARE(charger.activeValue(20), activeNominalVoltage);
    // Gets read the profile in use, also in the middle of a download.
    QCOMPARE(DecodeValue(GetFrameValueBytes(charger.model.receive(get(20)))), activeNominalVoltage);
    QCOMPARE(charger.activeValue(kParTypeLastDigit), 9);
}

void TestChargerModel::downloadEndActivatesAndDumps()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dump = dir.filePath(QStringLiteral("active.pfl"));
    Charger charger;
    charger.model.setProfileDumpPath(dump);

    charger.model.receive(downloadStart());
    charger.model.receive(set(20, 1000));
    // A condition type sets the scale of its threshold row: 10 is a voltage in 1/20 V.
    charger.model.receive(set(112, 10));
    charger.model.receive(set(113, 100));
    // The dump belongs to the activation: sets inside a download must not write it.
    QVERIFY(!QFile::exists(dump));
    QCOMPARE(charger.model.receive(downloadEnd()), hex("02 45 F0 00 09 1B 01 5B 03"));

    const QByteArray file = charger.model.activeProfileFile();
    // Raw values are in 1/20 V here, so 1000 is written as 50; the threshold below, 100 raw,
    // becomes 5 in the same way.
    QVERIFY(file.contains("\r\nBatterie_Nennspannung=50\r\n"));
    const qsizetype section1 = file.indexOf("[Abschnitt 1]");
    QVERIFY(section1 > 0);
    // The search starts at the section's heading, so the same key in an earlier part of the file
    // cannot satisfy it. If the line is missing, indexOf gives -1 and the comparison fails.
    QCOMPARE(file.indexOf("Wert_Vorwaerts_Bedingung_1=5\r\n", section1) > section1, true);
    QVERIFY(file.startsWith("[Omvik Vovoviduzo]\r\nZLT 519\r\n"));

    QFile written(dump);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), file);
    QCOMPARE(charger.model.takeDumpError(), QString());
}

void TestChargerModel::logoutEndsTheSession()
{
    Charger charger;
    // The logout itself is still acknowledged; the silence starts with the frame after it.
    QCOMPARE(charger.model.receive(logout()), hex("02 45 F0 01 09 04 01 45 03"));
    QVERIFY(!charger.model.loggedIn());
    QCOMPARE(charger.model.receive(get(1)), QByteArray());
    charger.feed(kLogin);
    QCOMPARE(charger.model.receive(get(1)), typeDigitReply());
}

void TestChargerModel::loadedProfileKeepsTheChargersIdentity()
{
    Capsule profile;
    profile.PutDataToCapsule(0, 20, 1000);
    profile.PutDataToCapsule(1, 169, 7); // id 425, the last row
    // A loaded profile may carry another type digit. The charger keeps its own, so the get below
    // still answers 9 and not 30.
    profile.PutDataToCapsule(0, kParTypeLastDigit, 30);
    Charger charger;
    charger.model.loadActiveProfile(profile);
    QCOMPARE(charger.activeValue(20), 1000);
    QCOMPARE(charger.activeValue(425), 7);
    QCOMPARE(charger.model.receive(get(1)), typeDigitReply());
}

void TestChargerModel::aLogoutTakesTheUnitAwayAndTheNextComes()
{
    // Two units, no gap between them: what the first was sent is not what the second holds.
    Charger charger;
    charger.model.setUnitChange(2, 0);
    QVERIFY(!charger.model.receive(set(20, 1000)).isEmpty());
    QCOMPARE(charger.activeValue(20), 1000);
    QVERIFY(!charger.model.receive(logout()).isEmpty());
    QCOMPARE(charger.model.receive(get(1)), QByteArray()); // a new unit is not logged in
    charger.feed(kLogin);
    QCOMPARE(charger.model.unitsPutIn(), 2);
    // Each unit gets the next serial number, which is how a tool can tell that the charger was
    // exchanged.
    QCOMPARE(charger.activeValue(kParSerialLsb), ChargerIdentity{}.serialLsb + 1);
    // The fresh Charger supplies the default of row 20, so the check holds whatever that default
    // is; the 1000 went away with the first unit.
    QCOMPARE(charger.activeValue(20), Charger().activeValue(20));
    // After the last unit has gone the port stays empty.
    QVERIFY(!charger.model.receive(logout()).isEmpty());
    charger.feed(kLogin);
    QCOMPARE(charger.model.receive(get(1)), QByteArray());
    QCOMPARE(charger.model.unitsPutIn(), 2);
}

void TestChargerModel::faults_data()
{
    QTest::addColumn<ChargerFaults>("faults");
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<bool>("hungUp");

    const QByteArray r1 = typeDigitReply();
    const QByteArray ack20 = hex("02 45 00 14 09 06 00 6A 03");
    const QByteArray get20 = hex("02 43 00 14 0A 05 A0 01 08 03");
    using List = QList<QByteArray>;
    // Reset with {} before each new fault so that they do not add up. The row after "silent for
    // the first two frames" keeps f on purpose and tests the same fault again.
    ChargerFaults f;

    f = {};
    f.silent = true;
    QTest::addRow("silent") << f << List{get(1), set(20, 1440), logout()} << List{{}, {}, {}} << false;
    f = {};
    f.silentFirstFrames = 2;
    QTest::addRow("silent for the first two frames") << f << List{get(1), get(1), get(1)} << List{{}, {}, r1} << false;
    // The login neither counts as a frame nor restarts the count: the gets before and after it are
    // the two silent ones, and the third get is answered.
    QTest::addRow("silent-first counts on over a new login")
        << f << List{get(1), kLogin, get(1), get(1)} << List{{}, {}, {}, r1} << false;
    f = {};
    f.refuseIds = {20};
    // Only the set is refused; a get of the same row is still answered, and the set of row 21 is
    // acknowledged. An ignored row, in contrast, leaves both its set and its get without a reply.
    QTest::addRow("refuse a row") << f << List{set(20, 1440), get(20), set(21, 30)}
                                  << List{hex("02 44 00 14 09 15 00 78 03"), get20, hex("02 45 00 15 09 06 00 6B 03")} << false;
    f = {};
    f.refuseIds = {kDownloadId};
    QTest::addRow("refuse the download start") << f << List{downloadStart()} << List{hex("02 44 F0 00 09 15 01 54 03")} << false;
    f = {};
    f.ignoreIds = {20};
    QTest::addRow("ignore a row") << f << List{set(20, 1440), get(20), get(1)} << List{{}, {}, r1} << false;
    f = {};
    f.strayBeforeReply = 2;
    // Replies are counted from 1, so the middle one of three is hit and the ones around it show
    // that the fault happens once.
    QTest::addRow("stray byte before the second reply")
        << f << List{get(1), set(20, 1440), get(1)} << List{r1, QByteArray(1, kStrayByte) + ack20, r1} << false;
    f = {};
    f.loseEndOfReply = 2;
    QTest::addRow("second reply loses its end byte")
        << f << List{get(1), set(20, 1440), get(1)} << List{r1, ack20.chopped(1), r1} << false;
    f = {};
    f.hangUpAfterFrames = 2;
    QTest::addRow("hang up after two frames") << f << List{get(1), get(1), get(1)} << List{r1, r1, {}} << true;
    f = {};
    // With 0 the login sent by Charger's constructor is already enough, so the first get meets a
    // line that is closed.
    f.hangUpAfterFrames = 0;
    QTest::addRow("hang up at the login") << f << List{get(1)} << List{{}} << true;
    f = {};
    f.dropRate = 1;
    QTest::addRow("drop every byte") << f << List{get(1)} << List{{}} << false;
    f = {};
    f.oldFirmware = true;
    QTest::addRow("old firmware") << f << List{get(6)} << List{hex("02 43 00 06 0A 00 C7 01 1C 03")} << false;
}

void TestChargerModel::faults()
{
    QFETCH(ChargerFaults, faults);
    QFETCH(QList<QByteArray>, requests);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(bool, hungUp);

    Charger charger(faults);
    for (qsizetype i = 0; i < requests.size(); ++i)
        QCOMPARE(charger.feed(requests[i]).toHex(' '), replies[i].toHex(' '));
    QCOMPARE(charger.model.hungUp(), hungUp);
}

void TestChargerModel::lineFaultsAreReproducible()
{
    // Each run has a new random login word, so equal results also show that the noise depends on
    // the seed and not on the word.
    auto run = [](ChargerFaults faults) {
        Charger charger(faults);
        QByteArray line;
        for (int i = 0; i < 40; ++i)
            line += charger.model.receive(get(20));
        return line;
    };
    ChargerFaults noisy;
    noisy.dropRate = 0.05;
    noisy.corruptRate = 0.1;
    noisy.seed = 7;
    const QByteArray clean = run({});
    const QByteArray first = run(noisy);
    QCOMPARE(run(noisy), first);
    QVERIFY(first != clean);
    // Forty replies of ten bytes make 400 bytes; at a rate of 0.05 about 20 are expected to be
    // lost. Corruption changes bytes but not their number, so the shorter length is due to the
    // drops.
    QVERIFY(first.size() < clean.size());
    noisy.seed = 8;
    QVERIFY(run(noisy) != first);

    ChargerFaults allCorrupt;
    allCorrupt.corruptRate = 1;
    const QByteArray corrupt = run(allCorrupt);
    // Equal length means all forty gets were answered. The login must therefore have arrived
    // intact: this rate changes only what the charger sends, while corruptInRate changes what it
    // reads.
    QCOMPARE(corrupt.size(), clean.size());
    for (qsizetype i = 0; i < clean.size(); ++i)
        QVERIFY2(corrupt[i] != clean[i], qPrintable(QStringLiteral("byte %1 kept").arg(i)));
}

void TestChargerModel::corruptInChangesWhatTheChargerReads()
{
    // Every byte changed on its way in: the login text is never seen, so nothing is answered.
    ChargerFaults deaf;
    // The login goes out in Charger's constructor, so it is garbled as well and the charger never
    // gets past waiting for it.
    deaf.corruptInRate = 1;
    Charger charger(deaf);
    QVERIFY(!charger.model.loggedIn());
    QCOMPARE(charger.feed(get(20)), QByteArray());

    // What the charger read, frame by frame: the same for the same seed, so a run can be repeated.
    auto read = [](quint32 seed) {
        ChargerFaults noisy;
        noisy.corruptInRate = 0.05;
        noisy.seed = seed;
        // A fixed word, unlike in the other tests, because the bytes sent must be identical for
        // two runs with one seed to be comparable.
        ChargerModel model("abcdefg", {}, noisy);
        QByteArray line;
        for (int i = 0; i < 40; ++i)
            line += model.receive("abcdefg\r\n" + set(20, i));
        for (const ChargerModel::FrameRecord &record : model.log())
            line += record.bytes;
        return line;
    };
    const QByteArray first = read(7);
    QCOMPARE(read(7), first);
    QVERIFY(read(8) != first);
}

void TestChargerModel::logRecordsBothDirectionsWithoutTheLoginWord()
{
    Charger charger({}, {}, false);
    charger.feed("dummy\r\n" + kLogin);
    charger.model.receive(get(1));
    charger.model.receive(hex("02 42 00 01 08 00 4E 03")); // bad checksum: logged, not answered

    const auto &log = charger.model.log();
    // Four texts and frames from the tool and one reply. The login is accepted without an answer,
    // so no outgoing record stands between it and the get.
    QCOMPARE(log.size(), 5);
    const struct
    {
        bool fromTool;
        QByteArray bytes;
        bool isText;
    } expected[] = {
        {true, "dummy\r\n", true},
        {true, "<login>", true},
        {true, get(1), false},
        {false, typeDigitReply(), false},
        {true, hex("02 42 00 01 08 00 4E 03"), false},
    };
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(log[i].fromTool, expected[i].fromTool);
        QCOMPARE(log[i].bytes, expected[i].bytes);
        QCOMPARE(log[i].isText, expected[i].isText);
        QVERIFY(!log[i].bytes.contains(charger.word));
        // Times may be equal, as the calls follow each other within a millisecond, but they must
        // not run backwards.
        QVERIFY(i == 0 || log[i].msSinceStart >= log[i - 1].msSinceStart);
    }
}

void TestChargerModel::logLines_data()
{
    QTest::addColumn<bool>("fromTool");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isText");
    QTest::addColumn<QByteArray>("line");

    QTest::addRow("request") << true << get(1) << false << QByteArray(R"({"t_ms":42,"dir":"in","hex":"02 42 00 01 08 00 4D 03"})");
    QTest::addRow("reply") << false << hex("02 45 00 14 09 06 00 6A 03") << false
                           << QByteArray(R"({"t_ms":42,"dir":"out","hex":"02 45 00 14 09 06 00 6A 03"})");
    QTest::addRow("login text") << true << QByteArray("<login>") << true << QByteArray(R"({"t_ms":42,"dir":"in","text":"<login>"})");
    // In the raw literal \r\n is four characters, the JSON escape for the two real bytes 0D 0A at
    // the end of the hex. Texts are logged in both forms, except for the login, which gets no hex.
    QTest::addRow("wake-up text") << true << QByteArray("dummy\r\n") << true
                                  << QByteArray(R"({"t_ms":42,"dir":"in","text":"dummy\r\n","hex":"64 75 6D 6D 79 0D 0A"})");
}

void TestChargerModel::logLines()
{
    QFETCH(bool, fromTool);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isText);
    QFETCH(QByteArray, line);

    QCOMPARE(FormatLogLine({fromTool, bytes, 42, isText}), line + '\n');
}

void TestChargerModel::faultArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<ChargerFaults>("expected");

    ChargerFaults f;
    f.silent = true;
    QTest::addRow("silent") << QStringList{"silent"} << true << f;
    f = {};
    f.silentFirstFrames = 4;
    QTest::addRow("silent-first") << QStringList{"silent-first=4"} << true << f;
    f = {};
    f.refuseIds = {20, 0xF000};
    // A repeated argument adds to the ids instead of replacing them. Hex is accepted beside
    // decimal, so a command id such as 0xF000 can be written as it appears in a frame.
    QTest::addRow("refuse twice, decimal and hex") << QStringList{"refuse=20", "refuse=0xF000"} << true << f;
    f = {};
    f.ignoreIds = {425};
    QTest::addRow("ignore") << QStringList{"ignore=425"} << true << f;
    f = {};
    f.dropRate = 0.25;
    f.corruptRate = 1;
    QTest::addRow("drop and corrupt") << QStringList{"drop=0.25", "corrupt=1"} << true << f;
    f = {};
    f.corruptInRate = 0.01;
    QTest::addRow("corrupt-in") << QStringList{"corrupt-in=0.01"} << true << f;
    f = {};
    f.strayBeforeReply = 3;
    QTest::addRow("stray-before") << QStringList{"stray-before=3"} << true << f;
    f = {};
    f.loseEndOfReply = 5;
    QTest::addRow("lose-end-of") << QStringList{"lose-end-of=5"} << true << f;
    f = {};
    // Zero is a valid count here, meaning a hang-up at the login, so only negative numbers are
    // refused. For stray-before it is an error, because the first reply is number 1.
    f.hangUpAfterFrames = 0;
    QTest::addRow("hang-up-after 0") << QStringList{"hang-up-after=0"} << true << f;
    f = {};
    f.oldFirmware = true;
    QTest::addRow("old-firmware") << QStringList{"old-firmware"} << true << f;
    f = {};
    f.latencyMs = 16;
    QTest::addRow("latency") << QStringList{"latency=16"} << true << f;

    QTest::addRow("unknown name") << QStringList{"sleepy"} << false << ChargerFaults{};
    QTest::addRow("argument missing") << QStringList{"silent-first"} << false << ChargerFaults{};
    QTest::addRow("argument not taken") << QStringList{"silent=2"} << false << ChargerFaults{};
    QTest::addRow("rate above 1") << QStringList{"drop=1.5"} << false << ChargerFaults{};
    QTest::addRow("id not a number") << QStringList{"refuse=abc"} << false << ChargerFaults{};
    // 70000 is above 65535, the largest id that the two id bytes of a frame can carry.
    QTest::addRow("id above 16 bits") << QStringList{"ignore=70000"} << false << ChargerFaults{};
    QTest::addRow("negative count") << QStringList{"hang-up-after=-1"} << false << ChargerFaults{};
    QTest::addRow("reply 0 does not exist") << QStringList{"stray-before=0"} << false << ChargerFaults{};
    QTest::addRow("latency without a time") << QStringList{"latency"} << false << ChargerFaults{};
    QTest::addRow("negative latency") << QStringList{"latency=-1"} << false << ChargerFaults{};
    QTest::addRow("latency above a minute") << QStringList{"latency=60001"} << false << ChargerFaults{};
}

void TestChargerModel::faultArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, valid);
    QFETCH(ChargerFaults, expected);

    ChargerFaults faults;
    QString error;
    // All arguments of a row go into the same faults object, as on one command line, and the first
    // error ends the loop. After an error the faults are not compared.
    for (const QString &argument : arguments) {
        error = ApplyFaultArgument(argument, faults);
        if (!error.isEmpty())
            break;
    }
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        return;
    // Compared field by field, so a fault added to ChargerFaults needs a line here; without it a
    // row for the new argument would show only that the argument is accepted.
    QCOMPARE(faults.silent, expected.silent);
    QCOMPARE(faults.silentFirstFrames, expected.silentFirstFrames);
    QCOMPARE(faults.refuseIds, expected.refuseIds);
    QCOMPARE(faults.ignoreIds, expected.ignoreIds);
    QCOMPARE(faults.dropRate, expected.dropRate);
    QCOMPARE(faults.corruptRate, expected.corruptRate);
    QCOMPARE(faults.corruptInRate, expected.corruptInRate);
    QCOMPARE(faults.strayBeforeReply, expected.strayBeforeReply);
    QCOMPARE(faults.loseEndOfReply, expected.loseEndOfReply);
    QCOMPARE(faults.hangUpAfterFrames, expected.hangUpAfterFrames);
    QCOMPARE(faults.oldFirmware, expected.oldFirmware);
    QCOMPARE(faults.latencyMs, expected.latencyMs);
}

QTEST_GUILESS_MAIN(TestChargerModel)
#include "tst_charger_model.moc"
