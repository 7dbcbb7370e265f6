// What the nominal-voltage dialog costs while it waits for the user: the change handler sits in a
// nested event loop until the answer comes, and that loop must sleep, not poll.
//
// Usage: bench_nominal_voltage_wait [wait-ms] [--no-blink]
//   wait-ms     how long the dialog waits before it is answered (default 5000)
//   --no-blink  stops the LED blink timer, leaving the cost of the wait alone
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "capsule.h"
#include "main_window.h"
#include "nominal_voltage_dialog.h"
#include "num_edit.h"
#include "open_profile.h"
#include "string_table.h"
#include "value_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr int kDefaultWaitMs = 5000;
constexpr double kCpuBudgetMs = 50.0;

/// CPU time of the whole process so far, ms.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/// User and system time from getrusage, ms, as a cross-check of the clock.
double rusageCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &tv) { return tv.tv_sec * 1e3 + tv.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int waitMs = kDefaultWaitMs;
    bool blink = true;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("--no-blink"))
            blink = false;
        else
            waitMs = std::max(1, arg.toInt());
    }

    QTemporaryDir folder; // no default.ini: the built-in 72 V profile
    kw::Language lang(kw::Language::kEnglish);
    kw::Capsule capsule;
    capsule.condTypes().InitCondTypeTable(lang);
    kw::OpenProfile profile;
    kw::MainWindow window(capsule, lang, profile, folder.path());
    window.show();
    if (!blink) {
        if (auto *blinkTimer = window.findChild<QTimer *>(QStringLiteral("BlinkTimer")))
            blinkTimer->stop();
    }
    auto *nominal = window.findChild<kw::NumEdit *>(QStringLiteral("CWNumEdit1_0"));
    if (!nominal) {
        std::fprintf(stderr, "no nominal-voltage editor\n");
        return 1;
    }
    // Let the window settle first, so that its own start-up work is not counted.
    {
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }

    double cpuStart = 0, cpuEnd = 0, rusageStart = 0, rusageEnd = 0;
    qint64 wallMs = 0;
    QElapsedTimer wall;
    bool dialogSeen = false;
    // Both timers fire inside the dialog's wait: the first once the wait has begun, the second answers.
    QTimer::singleShot(0, &window, [&] {
        dialogSeen = window.nominalVoltageDialog() != nullptr;
        wall.start();
        cpuStart = processCpuMs();
        rusageStart = rusageCpuMs();
    });
    QTimer::singleShot(waitMs, Qt::PreciseTimer, &window, [&] {
        cpuEnd = processCpuMs();
        rusageEnd = rusageCpuMs();
        wallMs = wall.elapsed();
        if (kw::NominalVoltageDialog *dialog = window.nominalVoltageDialog()) {
            if (auto *adapt = dialog->findChild<QPushButton *>(QStringLiteral("btnChangeAll")))
                adapt->click();
        }
    });
    nominal->setValue(48.0); // returns once the dialog is answered

    const double cpuMs = cpuEnd - cpuStart;
    const double rusageMs = rusageEnd - rusageStart;
    const int overVoltage = capsule.GetDataFromCapsule(kw::HiByte(35), kw::LoByte(35));
    std::printf("nominal-voltage dialog wait (%s)\n", blink ? "LED blink timer running" : "LED blink timer stopped");
    std::printf("  dialog open during the wait   %s\n", dialogSeen ? "yes" : "NO");
    std::printf("  wall time waited              %lld ms\n", static_cast<long long>(wallMs));
    std::printf("  process CPU during the wait   %.2f ms (clock), %.2f ms (getrusage)\n", cpuMs, rusageMs);
    std::printf("  CPU per second of waiting     %.3f ms/s\n", wallMs > 0 ? cpuMs * 1000.0 / wallMs : 0.0);
    std::printf("  under %.0f ms                   %s\n", kCpuBudgetMs, cpuMs < kCpuBudgetMs ? "yes" : "NO");
    std::printf("  answer                        %d (Batt_Spannung_Ueber raw 1800 -> %d)\n",
                window.SpgKonvertResult(), overVoltage);
    return dialogSeen && window.SpgKonvertResult() == kw::NominalVoltageDialog::kAdaptAll ? 0 : 1;
}
