/*
 * Runs programs as child processes and boils their times down to lines of a ratio table. timedMs
 * turns a run into milliseconds and ends the benchmark on a failed one, so no failed run becomes a
 * sample. alternate collects the samples into one list per side, and entry i of each list comes
 * from round i. pairedRatio relies on that when it divides the lists entry by entry.
 */
#include "benchrun.h"

#include "benchtables.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace tivelmar::bench {

ChildRun runChild(const QString &program, const QStringList &arguments, const char *stdoutPath,
                  const char *stderrPath)
{
    // argv holds bare pointers into these byte arrays, so they must outlive the spawn.
    std::vector<QByteArray> owned{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        owned.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ChildRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (stderrPath)
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer timer;
    // Started before the spawn, so that exec and the loading of libraries count too.
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 reports this one child's usage; getrusage for children would give the highest peak of
    // all those waited for so far.
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200.
    run.peakMegabytes = usage.ru_maxrss / 1024.0;
    // A child ended by a signal has no exit code; its -1 makes timedMs take the run as failed.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double timedMs(const ChildRun &run, double &peak)
{
    if (run.exitCode != 0) {
        std::fprintf(stderr, "a run failed (exit %d)\n", run.exitCode);
        std::exit(1);
    }
    peak = std::max(peak, run.peakMegabytes);
    return run.seconds * 1000;
}

std::vector<std::vector<double>> alternate(int rounds, const std::vector<std::function<double()>> &sides)
{
    std::vector<std::vector<double>> samples(sides.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t turn = 0; turn < sides.size(); ++turn) {
            // Every other round the other way round, so that no side always runs right after
            // another (a warm cache, a busy disk).
            const size_t side = round % 2 == 0 ? turn : sides.size() - 1 - turn;
            samples[side].push_back(sides[side]());
        }
    return samples;
}

double pairedRatio(const std::vector<double> &ours, const std::vector<double> &anchor)
{
    std::vector<double> ratios;
    // 10, 40, 12 against 10, 20, 8 gives 1, 2 and 1.5, hence 1.5, where the medians 12 and 10
    // would give 1.2.
    for (size_t i = 0; i < std::min(ours.size(), anchor.size()); ++i)
        ratios.push_back(ours[i] / anchor[i]);
    return median(ratios);
}

namespace {

void printLine(const QString &measure, double ours, double anchor, double ratio, double goal)
{
    // 123.456 against 100 with goal 1.2 ends in "123.5|100|1.23|<= 1.2"; a goal of 0 prints "-".
    std::printf("RATIO|%s|%.4g|%.4g|%.2f|%s\n", qPrintable(measure), ours, anchor, ratio,
                goal > 0 ? qPrintable(QStringLiteral("<= %1").arg(goal)) : "-");
    std::fflush(stdout);
}

} // namespace

void printRatio(const QString &measure, double ours, double anchor, double goal)
{
    printLine(measure, ours, anchor, ours / anchor, goal);
}

void printMeasuredRatio(const QString &measure, double ours, double anchor, double ratio, double goal)
{
    printLine(measure, ours, anchor, ratio, goal);
}

void printRatio(const QString &measure, const std::vector<double> &ours, const std::vector<double> &anchor,
                double goal)
{
    printLine(measure, median(ours), median(anchor), pairedRatio(ours, anchor), goal);
}

} // namespace tivelmar::bench
