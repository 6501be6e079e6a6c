// The runner of the end-to-end tests: a child that runs away is stopped within its
// limits, so that its test fails in seconds.
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>

#include "run_program.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(RunProgram, AChildThatNeverEndsIsKilledAfterTheTimeout)
{
    temp_dir dir;
    run_limits limits;
    limits.timeout_seconds = 1;
    const auto start = std::chrono::steady_clock::now();
    // The shell waits for a child of its own that keeps standard output open.
    run_result r = run_executable("/bin/sh", {"-c", "sleep 60; echo never"}, dir.path, "", {}, limits);
    EXPECT_LT(seconds_since(start), 10);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.exit_code, 128 + SIGKILL);
    EXPECT_EQ(r.output, "");
}

TEST(RunProgram, AChildThatKeepsTheProcessorBusyIsStoppedByItsCpuLimit)
{
    temp_dir dir;
    run_limits limits;
    limits.cpu_seconds = 1;
    limits.timeout_seconds = 120;  // a busy machine gives the child little of a processor
    run_result r = run_executable("/bin/sh", {"-c", "while :; do :; done"}, dir.path, "", {}, limits);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exit_code == 128 + SIGXCPU || r.exit_code == 128 + SIGKILL) << r.exit_code;
}

TEST(RunProgram, AWritePastTheFileSizeLimitFails)
{
    temp_dir dir;
    run_limits limits;
    limits.file_size = 1000;
    run_result r = run_executable("/bin/sh", {"-c", "head -c 5000 /dev/zero >big || echo failed"},
                                  dir.path, "", {}, limits);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "failed\n");
    EXPECT_EQ(read_file(dir / "big").size(), 1000u);
}
