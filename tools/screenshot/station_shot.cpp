// Renders the station window with four ports into a PNG for the README: three units passed, one
// failed (its charger refuses a value), each still on its port.
//
//   kennwerk-station-screenshot OUT.png
#include "capsule.h"
#include "charger_model.h"
#include "locked_profile.h"
#include "model_channel.h"
#include "profile_file.h"
#include "property_table.h"
#include "station_file.h"
#include "station_window.h"
#include "string_table.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// The simulated chargers are built with this word and the login service returns it. Both must use
// the same one for the login to succeed.
const QByteArray kWord = QByteArrayLiteral("qwertzu");

// Holds the model in a base class of its own. Bases are constructed in the order they are
// declared, so ShotCharger's model exists before ModelChannel is given it.
struct ModelHolder
{
    ModelHolder(int serial, bool refuse)
        : model(kWord, kw::sim::ChargerIdentity{9, 0, serial}, [refuse] {
              // With refuse set, the model turns down one value, the maximum voltage of section 2;
              // otherwise the faults stay at their defaults.
              kw::sim::ChargerFaults faults;
              if (refuse)
                  faults.refuseIds = {kw::SectionBaseId(2) + kw::kSecMaxVoltage};
              return faults;
          }())
    {
    }
    kw::sim::ChargerModel model;
};

// ModelHolder has to stay the first base: swapped, ModelChannel would be constructed with a model
// that does not exist yet.
class ShotCharger : private ModelHolder, public kw::sim::ModelChannel
{
public:
    ShotCharger(int serial, bool refuse) : ModelHolder(serial, refuse), ModelChannel(model, 1) {}
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // the operator named here stays out of the user's settings
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kennwerk-station-screenshot OUT.png\n");
        return 2;
    }
    kw::Language lang(qEnvironmentVariable("UI") == QLatin1String("de") ? kw::Language::kGerman : kw::Language::kEnglish);
    QTemporaryDir dir;
    // The same bytes are written to the file and hashed for the station file, so the checksum
    // matches what is on the disk.
    const QByteArray profile = kw::FormatProfileFile(kw::Capsule(), QString());
    QFile pfl(dir.filePath(QStringLiteral("Blei 48V 625Ah.pfl")));
    if (!pfl.open(QIODevice::WriteOnly) || pfl.write(profile) != profile.size())
        return 1;
    pfl.close();

    kw::StationFile file;
    file.path = dir.filePath(QStringLiteral("eol-3.kwstation"));
    file.station = QStringLiteral("EOL-3");
    file.profile = pfl.fileName();
    file.sha256 = kw::Sha256Hex(profile);
    // The label goes into the path as well, which gives four different ports. The channel factory
    // finds a port's index by its path and relies on that.
    for (const char *label : {"A", "B", "C", "D"})
        file.ports << kw::StationPortEntry{QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:%1:1.0-port0").arg(label),
                                           QLatin1String(label)};
    file.results = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("results.sqlite"));

    kw::StationWindowServices services;
    services.storeOptions.spoolPath = dir.filePath(QStringLiteral("spool.sqlite"));
    services.loginWord = [] {
        kw::LoginWordOutcome outcome;
        outcome.word = kWord;
        return outcome;
    };
    services.askOperator = [](const QString &) -> std::optional<QString> { return QStringLiteral("M. Keller"); };
    const QStringList devices = file.devices();
    // Derives the charger from the port's place in the list: indexes 0 to 3 give the serial
    // numbers 23456, 23473, 23490 and 23507, and index 2 is the one that refuses.
    services.channelFactory = [devices](const QString &port) -> std::unique_ptr<kw::SerialChannel> {
        const int index = int(devices.indexOf(port));
        return std::make_unique<ShotCharger>(23456 + 17 * index, index == 2);
    };
    services.timing = kw::LinkTiming{40, 40, 1, 1};
    services.probeIntervalMs = 50;

    kw::StationWindow window(file, lang, services);
    window.resize(1280, 800);
    window.show();
    if (!window.start()) {
        std::fprintf(stderr, "kennwerk-station-screenshot: %s\n", qPrintable(window.problemText()));
        return 1;
    }
    // Stays 1 unless a picture is saved, so running into the 60-second limit below counts as a
    // failure.
    int status = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        // Four is the number of ports set up above; each has to have its result before the picture
        // is taken.
        if (window.totals().total() < 4)
            return;
        // Stopped first, or the next ticks would each start another picture. The 300 ms after it
        // leave the window time to paint the last result.
        poll.stop();
        QTimer::singleShot(300, &window, [&] {
            status = window.grab().save(args[1]) ? 0 : 1;
            app.quit();
        });
    });
    poll.start(50);
    QTimer::singleShot(60'000, &app, &QApplication::quit);
    app.exec();
    return status;
}
