// Runs a program and writes its own peak memory (VmHWM, kB) to a file, read
// from /proc when the program is about to exit.  Unlike getrusage's peak,
// which survives exec and so reports a big parent's peak for a small child,
// VmHWM belongs to the program's own address space.  Linux only.
//
//   numvora-bench-peak OUT-FILE PROGRAM [ARG ...]
//
// The program's standard streams and exit status are passed through.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string peakOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::to_string(std::stol(line.substr(6)));
    }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: numvora-bench-peak OUT-FILE PROGRAM [ARG ...]\n";
        return 2;
    }
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);  // stopped at its exec
    if (!WIFSTOPPED(status)) return 2;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    std::string peak = "unknown";
    for (;;) {
        if (waitpid(child, &status, 0) < 0) return 2;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        int signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            peak = peakOf(child);  // about to exit: its memory is still there
        } else if (WIFSTOPPED(status)) {
            signal = WSTOPSIG(status);  // a signal for the program: pass it on
        }
        // The signal to deliver travels in the pointer argument.
        ptrace(PTRACE_CONT, child, nullptr,
               reinterpret_cast<void*>(static_cast<long>(signal)));  // NOLINT(performance-no-int-to-ptr)
    }
    std::ofstream(argv[1]) << peak << '\n';
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
