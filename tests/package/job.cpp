// Runs a program as a job-control shell runs a foreground job, and nothing more: the program
// gets a process group of its own and the terminal; when it stops, the terminal goes back
// to this process and the job waits until a file appears (the test's "fg"), then it gets the
// terminal again and SIGCONT. Unlike a real shell, this never touches the terminal's modes,
// so what the tests see is what the program left.
//   zk_job PIDFILE FGFILE PROGRAM [ARGS...]
// Exits with the program's status, or 128 + the signal that ended it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: zk_job PIDFILE FGFILE PROGRAM [ARGS...]\n");
        return 2;
    }
    int go[2];
    if (pipe(go) != 0) return 2;
    pid_t job = fork();
    if (job < 0) return 2;
    if (job == 0) {
        setpgid(0, 0);
        char ready;
        close(go[1]);
        if (read(go[0], &ready, 1) != 1) _exit(127);
        close(go[0]);
        execvp(argv[3], argv + 3);
        std::perror(argv[3]);
        _exit(127);
    }
    setpgid(job, job);
    signal(SIGTTOU, SIG_IGN);  // this process hands the terminal over from the background
    tcsetpgrp(STDIN_FILENO, job);
    if (FILE* pidFile = std::fopen(argv[1], "w")) {
        std::fprintf(pidFile, "%d\n", static_cast<int>(job));
        std::fclose(pidFile);
    }
    if (write(go[1], "g", 1) != 1) return 2;
    close(go[1]);
    close(go[0]);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) != job) return 2;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        if (WIFSTOPPED(status)) {
            tcsetpgrp(STDIN_FILENO, getpgrp());
            struct stat file {};
            while (stat(argv[2], &file) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            unlink(argv[2]);
            tcsetpgrp(STDIN_FILENO, job);
            kill(-job, SIGCONT);
        }
    }
}
