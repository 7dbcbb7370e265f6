// The station window with 8 ports busy: the longest stall of its event loop while the tiles, the totals
// and the table follow the units (limit 50 ms). Not a test: it prints figures. Run with
// QT_QPA_PLATFORM=offscreen where there is no display; an argument gives the seconds to run (default 10).
#include "capsule.h"
#include "charger_model.h"
#include "locked_profile.h"
#include "model_channel.h"
#include "profile_file.h"
#include "station_file.h"
#include "station_window.h"
#include "string_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QByteArray kWord = QByteArrayLiteral("qwertzu");
constexpr int kPorts = 8;
// The timer period used for measuring: a tick that comes later than this shows how long the event
// loop was held up.
constexpr int kTickMs = 5;
/// A reply takes about as long as on a 19200 baud line with a USB adapter.
constexpr int kTurnaroundMs = 4;

// Exists for the order of construction: base classes are built in the order they are listed, so
// the model is complete before ModelChannel is given a reference to it. As a plain member of
// BenchCharger it would be built too late.
struct ModelHolder
{
    explicit ModelHolder(int serial) : model(kWord, kw::sim::ChargerIdentity{9, 0, serial}) { model.setUnitChange(100'000, 0); }
    kw::sim::ChargerModel model;
};

class BenchCharger : private ModelHolder, public kw::sim::ModelChannel
{
public:
    explicit BenchCharger(int serial) : ModelHolder(serial), ModelChannel(model, kTurnaroundMs) {}
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the remembered operator stays out of the user's settings
    // At least one second; an argument that is not a number reads as 0 and becomes 1.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    const QByteArray profile = kw::FormatProfileFile(kw::Capsule(), QString());
    QFile pfl(dir.filePath(QStringLiteral("line.pfl")));
    if (!pfl.open(QIODevice::WriteOnly) || pfl.write(profile) != profile.size())
        return 1;
    // Closing flushes the buffered bytes, so the file is complete on disk before the window
    // starts.
    pfl.close();

    kw::StationFile file;
    file.path = dir.filePath(QStringLiteral("bench.kwstation"));
    file.station = QStringLiteral("bench");
    file.profile = pfl.fileName();
    // Taken over the same bytes that were written to the profile file; the two have to agree.
    file.sha256 = kw::Sha256Hex(profile);
    for (int i = 0; i < kPorts; ++i)
        file.ports << kw::StationPortEntry{QStringLiteral("port%1").arg(i), QString(QChar(u'A' + i))};
    file.results = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("results.sqlite"));

    kw::StationWindowServices services;
    services.storeOptions.spoolPath = dir.filePath(QStringLiteral("spool.sqlite"));
    // This and askOperator answer at once with fixed values, so no dialog waits for a user during
    // the measurement.
    services.loginWord = [] {
        kw::LoginWordOutcome outcome;
        outcome.word = kWord;
        return outcome;
    };
    services.askOperator = [](const QString &) -> std::optional<QString> { return QStringLiteral("bench"); };
    // mid(4) cuts off "port", so this depends on the names given above: port0 gets serial 1000 and
    // port7 gets 8000, which keeps the chargers apart.
    services.channelFactory = [](const QString &port) -> std::unique_ptr<kw::SerialChannel> {
        return std::make_unique<BenchCharger>(1000 * (port.mid(4).toInt() + 1));
    };
    services.probeIntervalMs = 20;

    kw::Language lang(kw::Language::kEnglish);
    kw::StationWindow window(file, lang, services);
    window.resize(1600, 1000);
    window.show();
    // Handles the events pending from show() before the clock starts, so that the first layout and
    // painting do not count as a stall.
    QApplication::processEvents();
    if (!window.start()) {
        std::fprintf(stderr, "bench_station_window: %s\n", qPrintable(window.problemText()));
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worstGapMs = 0;
    int events = 0;
    QObject::connect(window.station(), &kw::Station::portEvent, &window, [&events] { ++events; });
    QTimer tick;
    // Ticks run in the same event loop as the window, so any handler that blocks delays the next
    // tick and widens the gap. The first gap is measured from the start of the clock.
    QObject::connect(&tick, &QTimer::timeout, &window, [&] {
        const qint64 now = clock.elapsed();
        worstGapMs = std::max(worstGapMs, now - last);
        last = now;
        if (now >= seconds * 1000LL)
            app.quit();
    });
    tick.start(kTickMs);
    app.exec();

    const kw::StationTotals totals = window.totals();
    // A gap includes the regular period: 23 ms between ticks means a stall of 18 ms. The clamp
    // covers ticks that came early. Going over the limit only marks the printed line; the exit
    // code stays 0.
    const qint64 stallMs = std::max<qint64>(0, worstGapMs - kTickMs);
    std::printf("%d ports busy for %d s: %d events, %d units (%d pass, %d fail); longest event-loop stall %lld ms (limit 50)%s\n",
                kPorts, seconds, events, totals.total(), totals.passed, totals.failed, static_cast<long long>(stallMs),
                stallMs > 50 ? " OVER THE LIMIT" : "");
    window.stop();
    return 0;
}
