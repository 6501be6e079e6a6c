// What happens when the terminal itself cannot be written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "run_program.h"

// With standard output sent to /dev/full, every write fails with ENOSPC. Lumbrel must exit with
// that error number as its code and report it on standard error.
TEST(LumbrelTerminal, FullStandardOutputEndsWithTheErrorNumber)
{
    if (!file_exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    temp_dir dir;
    // sh receives the program path as $0, so the path needs no quoting inside the command.
    run_result r = run_executable("/bin/sh", {"-c", "\"$0\" >/dev/full", program_binary("lumbrel")},
                                  dir.path);
    EXPECT_EQ(r.exit_code, ENOSPC);
    EXPECT_EQ(r.errors, "! I/O error on standard output: No space left on device\n");
}

// SIGPIPE is reset to its default in the child, so a write to the pipe without a reader could end
// it by signal. The test requires a normal exit with status EPIPE instead.
TEST(LumbrelTerminal, ClosedPipeIsAFailedWriteNotASignal)
{
    temp_dir dir;
    const std::string errors = dir / "errors";
    const std::string binary = program_binary("lumbrel");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);  // nobody will read what Lumbrel writes
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);  // as a shell would start it
        int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::dup2(err, 2);
        ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A death by signal fails here, naming the signal, before the exit status is read.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), EPIPE);
    EXPECT_EQ(read_file(errors), "! I/O error on standard output: Broken pipe\n");
}
