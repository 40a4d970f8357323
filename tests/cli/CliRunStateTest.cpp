/*
 * Checks CliRunState, which records a stop signal and any file or output failures and folds them
 * into the exit status, and CliSignalWatch, which turns real signals into stop requests.
 * SetStopTarget registers what to call on a stop and how to describe where the operation is;
 * without a target, RequestStop returns false. The death tests run the watcher in a child process,
 * since it acts on the signals of its own process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliContext.h"
#include "cli/CliSignalWatch.h"

namespace quorfw {
namespace {

// A signal decides the status ahead of everything else. A file not written turns ok or
// nothing-to-do into failed but leaves a usage error alone. A failed output gets its own status
// only when nothing else failed.
TEST(CliRunState, TheExitStatusSettlesTheVerbsWithWhatTheRunOwes)
{
    const struct {
        const char* name;
        int verbStatus;
        int signal;
        bool fileNotWritten;
        bool outputFailed;
        int expected;
        const char* says;
    } cases[] = {
        {"nothing owed", kExitOk, 0, false, false, kExitOk, ""},
        {"SIGINT", kExitFailed, SIGINT, true, true, kExitInterrupted, ""},
        {"SIGTERM", kExitFailed, SIGTERM, false, false, kExitTerminated, ""},
        {"SIGHUP as SIGTERM", kExitOk, SIGHUP, false, false, kExitTerminated, ""},
        {"log not written", kExitOk, 0, true, false, kExitFailed, "cannot write /p/UpdateLog.txt: No space"},
        {"log not written, nothing to do", kExitNothingToDo, 0, true, false, kExitFailed, "cannot write"},
        {"log not written, usage", kExitUsage, 0, true, false, kExitUsage, ""},
        {"log not written and output failed", kExitOk, 0, true, true, kExitFailed, "standard output"},
        {"output failed", kExitOk, 0, false, true, kExitOutputFailed, "standard output could not be written"},
        {"output failed, update failed", kExitFailed, 0, false, true, kExitFailed, "standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliRunState run;
        // A stop target must be set, or RequestStop would refuse the signal.
        run.SetStopTarget([] {}, [] { return std::string("Step 1 of 3"); });
        if (c.signal != 0) {
            ASSERT_TRUE(run.RequestStop(c.signal));
        }
        if (c.fileNotWritten) {
            EXPECT_TRUE(run.FileNotWritten("cannot write /p/UpdateLog.txt: No space left on device"));
            // The same message a second time is not reported again.
            EXPECT_FALSE(run.FileNotWritten("cannot write /p/UpdateLog.txt: No space left on device"));
        }
        std::ostringstream err;
        EXPECT_EQ(run.ExitStatus(c.verbStatus, c.outputFailed, err), c.expected);
        // An empty expected text matches any error output.
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
}

TEST(CliRunState, OnlyTheFirstSignalIsKeptWithWhereTheOperationWas)
{
    CliRunState run;
    // With no target, the signal is refused and nothing is recorded.
    EXPECT_FALSE(run.RequestStop(SIGINT)) << "nothing to stop";
    EXPECT_EQ(run.StopSignal(), 0);

    int stops = 0;
    std::string where = "Step 1 of 3  Programming 10030100001234 ...  31%";
    run.SetStopTarget([&] { ++stops; }, [&] { return where; });
    EXPECT_TRUE(run.RequestStop(SIGTERM));
    where = "later";
    // A second signal still calls the stop function, but the signal and position kept are those of
    // the first.
    EXPECT_TRUE(run.RequestStop(SIGINT));
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(run.StopSignal(), SIGTERM);
    EXPECT_EQ(run.StopWhere(), "Step 1 of 3  Programming 10030100001234 ...  31%");
    // The stop log entry is handed out once.
    EXPECT_TRUE(run.TakeStopLogEntry());
    EXPECT_FALSE(run.TakeStopLogEntry());

    // After the target is cleared, signals are refused again.
    run.ClearStopTarget();
    EXPECT_FALSE(run.RequestStop(SIGINT));
}

// The watcher acts in the process it runs in: each case in a child of its own.
using CliSignalWatchDeathTest = testing::Test;

// An operation that does not stop (its bus hangs): a second Ctrl-C within 3 s ends the
// program at once, saying what may be left half-programmed.
TEST_F(CliSignalWatchDeathTest, ASecondInterruptWithinThreeSecondsEndsAtOnce)
{
    // The threadsafe style runs the child by executing the test binary again rather than only
    // forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CliRunState run;
            run.SetStopTarget([] {}, [] { return std::string("Programming 20050100005678 ...  40%"); });
            const CliSignalWatch watch(run, false);
            ::kill(::getpid(), SIGINT);
            while (run.StopSignal() == 0) {
                // Waits until the watcher has recorded the first SIGINT, so the second arrives
                // within the 3 s window. The 10 s sleep is longer than that window, so _Exit(0)
                // runs only if the second signal did not end the process.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::_Exit(0);
        },
        testing::ExitedWithCode(kExitInterrupted), "at: Programming 20050100005678 .*may be left half-programmed");
}

TEST_F(CliSignalWatchDeathTest, ASignalWithNothingToStopEndsTheProgramAsUsual)
{
    // With no stop target, SIGTERM gets its default action and kills the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CliRunState run;
            const CliSignalWatch watch(run, false);
            ::kill(::getpid(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace quorfw
