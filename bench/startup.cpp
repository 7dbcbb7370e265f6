// How long kennwerk takes from its start to the first picture of its window, and how much memory it
// holds by then, against the smallest Qt Widgets program measured the same way. Not a test: it
// prints figures. Build in Release; run it from the build's bin folder:
//
//   bench_startup [RUNS]          (default 15 runs of each program, taken in turns)
//
// Each run starts the program as its own process on the offscreen platform with
// KENNWERK_QUIT_AFTER_SHOW=1, so it ends once its window has painted. The wall time is from fork to
// the child's end; the memory is the child's peak resident set (ru_maxrss from wait4, which gives
// each child's own figure, where getrusage(RUSAGE_CHILDREN) would keep the largest of all).
#include <QCoreApplication>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kMemoryLimitMb = 60;

struct Run
{
    double wallMs = 0;
    double peakMb = 0;
};

/// Runs the program once; false when it did not end with exit code 0 (its figures would say nothing).
bool runOnce(const std::string &program, Run &run)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KENNWERK_QUIT_AFTER_SHOW", "1", 1);
        // Qt's notes about the offscreen platform, fifteen times over, would bury the figures.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = usage.ru_maxrss / 1024.0; // kibibytes on Linux
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series
{
    std::string name;
    std::string path;
    std::vector<double> wallMs;
    std::vector<double> peakMb;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_startup [RUNS [OTHER-KENNWERK]]\n");
        return 2;
    }
    const std::string dir = QCoreApplication::applicationDirPath().toStdString();
    std::vector<Series> series{{"kennwerk", dir + "/kennwerk", {}, {}},
                               {"minimal Qt Widgets program", dir + "/bench_minimal_window", {}, {}}};
    // Another build of kennwerk to compare with, such as one of an earlier version (it must know
    // KENNWERK_QUIT_AFTER_SHOW).
    if (argc > 2)
        series.push_back({"kennwerk (other build)", argv[2], {}, {}});

    // One run of each first, unmeasured, so that both find the libraries in the page cache.
    for (int round = -1; round < runs; ++round) {
        for (Series &s : series) {
            Run run;
            if (!runOnce(s.path, run)) {
                std::fprintf(stderr,
                             "bench_startup: %s did not start and end cleanly; run it by hand with "
                             "QT_QPA_PLATFORM=offscreen KENNWERK_QUIT_AFTER_SHOW=1 to see why\n",
                             s.path.c_str());
                return 1;
            }
            if (round >= 0) {
                s.wallMs.push_back(run.wallMs);
                s.peakMb.push_back(run.peakMb);
            }
        }
    }

    std::printf("Start to first paint, offscreen, %d runs each (median, min-max):\n", runs);
    for (const Series &s : series) {
        std::printf("  %-30s %7.1f ms (%.1f-%.1f)   peak memory %5.1f MB (%.1f-%.1f)\n", s.name.c_str(),
                    median(s.wallMs), *std::min_element(s.wallMs.begin(), s.wallMs.end()),
                    *std::max_element(s.wallMs.begin(), s.wallMs.end()), median(s.peakMb),
                    *std::min_element(s.peakMb.begin(), s.peakMb.end()),
                    *std::max_element(s.peakMb.begin(), s.peakMb.end()));
    }
    const double kennwerkMb = *std::max_element(series[0].peakMb.begin(), series[0].peakMb.end());
    std::printf("kennwerk / minimal: time %.2f x, memory %.2f x\n", median(series[0].wallMs) / median(series[1].wallMs),
                median(series[0].peakMb) / median(series[1].peakMb));
    if (series.size() > 2) {
        std::printf("kennwerk / other build: time %.2f x, memory %.2f x\n", median(series[0].wallMs) / median(series[2].wallMs),
                    median(series[0].peakMb) / median(series[2].peakMb));
    }
    std::printf("kennwerk's largest peak: %.1f MB of the %.0f MB limit (%.0f %%)\n", kennwerkMb, kMemoryLimitMb,
                100 * kennwerkMb / kMemoryLimitMb);
    return 0;
}
