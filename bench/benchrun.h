#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tivelmar::bench {

/// One run of another program: its wall time, its peak resident memory and its exit code.
struct ChildRun {
    double seconds = -1;
    double peakMegabytes = 0;
    int exitCode = -1;
};

/// Starts the program (a path, or a name looked up on PATH) with the arguments, its standard
/// output going to stdoutPath (and its standard error to stderrPath, when given), and waits for
/// it. seconds stays -1 when it cannot be started.
ChildRun runChild(const QString &program, const QStringList &arguments, const char *stdoutPath = "/dev/null",
                  const char *stderrPath = nullptr);

/// The run's wall time in milliseconds, its peak memory kept in peak when higher; ends this
/// benchmark with a message when the run failed.
double timedMs(const ChildRun &run, double &peak);

/// Runs every side once per round, in turn (side 0, side 1, ... in even rounds, the other way
/// round in odd ones), so that a change in the machine's load falls on every side alike; answers
/// each side's samples.
std::vector<std::vector<double>> alternate(int rounds, const std::vector<std::function<double()>> &sides);

/// The median of the ratios ours[i] / anchor[i] of the rounds (the two sides of a round share its
/// load): a slow round of one side alone cannot make the ratio look better.
double pairedRatio(const std::vector<double> &ours, const std::vector<double> &anchor);

/// Prints one line of the ratio table that bench/run-all.sh gathers:
/// "RATIO|<measure>|<ours>|<anchor>|<ratio>|<goal>" (goal: the highest ratio aimed at, 0 for none).
/// For values that are no samples (peak memory): their plain ratio.
void printRatio(const QString &measure, double ours, double anchor, double goal);
/// The same with the medians of both sides and the median of the rounds' ratios given.
void printMeasuredRatio(const QString &measure, double ours, double anchor, double ratio, double goal);
/// The same for timed rounds: the medians of both sides and the median of the rounds' ratios.
void printRatio(const QString &measure, const std::vector<double> &ours, const std::vector<double> &anchor,
                double goal);

} // namespace tivelmar::bench
