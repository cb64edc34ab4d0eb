// Runs a command and writes its wall time, CPU time (user + system, its
// children included) and peak memory to a file, for the benchmark script:
//   measure OUTFILE PROGRAM [ARGUMENT...]
//   OUTFILE: "<wall s> <cpu s> <peak KiB> <exit status>"
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure OUTFILE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                       usage.ru_stime.tv_usec / 1e6;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%.3f %.3f %ld %d\n", wall, cpu, usage.ru_maxrss, code);
        std::fclose(out);
    }
    return code;
}
