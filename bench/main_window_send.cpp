// The editor window during a paced send with backup and read-back (zlt-sim at 19200 baud): the longest
// stall of its event loop while the rows go out (limit 20 ms). Not a test: it prints figures. Run with
// QT_QPA_PLATFORM=offscreen where there is no display; an argument gives the sends to run (default 3).
#include "capsule.h"
#include "main_window.h"
#include "link_commands.h"
#include "login_word.h"
#include "open_profile.h"
#include "program_settings_dialog.h"
#include "qt_serial_channel.h"
#include "scripted_file_dialog.h"
#include "scripted_message_box.h"
#include "string_table.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTickMs = 2;

/// Runs the window's events until done() holds.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true); // settings and backups stay out of the user's
    const int sends = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("tty")), word = dir.filePath(QStringLiteral("word"));
    QFile wordFile(word);
    if (!wordFile.open(QIODevice::WriteOnly) || wordFile.write("benchxy\n") != 8)
        return 1;
    wordFile.close();
    QProcess charger;
    charger.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zlt-sim"),
                  {"--link", link, "--login-word-file", word, "--paced", "--uart-fifo", "16"});
    if (!charger.waitForReadyRead(30000))
        return 1;

    // Backup and read-back as a technician runs them; the profile's check would wait for an answer.
    {
        QSettings settings;
        kw::SendSettings send;
        send.check = false;
        send.save(settings);
    }
    kw::Language lang(kw::Language::kEnglish);
    kw::Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    kw::OpenProfile profile;
    kw::test::ScriptedMessageBox box;
    kw::test::ScriptedFileDialog files;
    kw::QtSerialChannel channel(link);
    kw::MemorySecretStore store;
    kw::MainWindow window(capsule, lang, profile, dir.path(),
                          kw::WindowServices{&box, &files, &channel, &store, nullptr, word});
    window.show();
    auto action = [&window](const char *name) { return window.findChild<QAction *>(QLatin1String(name)); };
    action("connect_zlt")->trigger();
    runUntil([&] { return !window.linkCommands().operationRunning(); });
    if (!window.link().isOpen()) {
        std::fprintf(stderr, "no connection to the simulated charger\n");
        return 1;
    }

    // A timer of the window's thread: every gap between its ticks beyond its interval is a stall.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    std::vector<qint64> gaps;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        gaps.push_back(clock.elapsed() - last);
        last = clock.elapsed();
    });
    double sendSeconds = 0;
    for (int i = 0; i < sends; ++i) {
        // Every send writes each row: the profile changes between them.
        capsule.PutDataToCapsule(0, 20, i % 2 == 0 ? 480 : 240);
        box.answers = {kw::kAnswerOk, kw::kAnswerOk, kw::kAnswerOk};
        QElapsedTimer took;
        took.start();
        last = clock.elapsed();
        tick.start(kTickMs);
        action("Profile_to")->trigger();
        runUntil([&] { return !window.linkCommands().operationRunning(); });
        tick.stop();
        sendSeconds += took.elapsed() / 1000.0;
    }
    std::sort(gaps.begin(), gaps.end());
    const qint64 longest = gaps.empty() ? 0 : gaps.back();
    const qint64 p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100];
    std::printf("Editor window, %d paced sends with backup and read-back (%.1f s each): %zu ticks of %d ms,\n"
                "longest stall of the event loop %lld ms, 99th percentile %lld ms (limit 20 ms); messages shown: %lld\n",
                sends, sendSeconds / sends, gaps.size(), kTickMs, static_cast<long long>(longest),
                static_cast<long long>(p99), static_cast<long long>(box.shown.size()));
    for (const auto &shown : box.shown)
        std::printf("  %s\n", qPrintable(shown.text.left(120)));
    window.link().exitCommand();
    charger.terminate();
    charger.waitForFinished(5000);
    return 0;
}
