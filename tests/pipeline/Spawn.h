#pragma once

// Real processes of the built tool for the tests that need several at once
// or need to signal one: started with posix_spawn in a folder of the test's
// choosing, their output in files, their end and peak memory collected.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace ostravel::testing {

struct Process {
    pid_t pid = -1;
    std::string outPath, errPath;
};

struct Ended {
    int code = -1;    // the exit status, -1 when a signal ended it
    int signal = 0;   // the signal that ended it, 0 when it exited
    long megabytes = 0;  // peak resident memory
    std::string out, err;
};

// Starts program with args in folder; standard input is /dev/null, standard
// output and error go to name.out and name.err in logs.
inline Process Start(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                     const std::string& logs, const std::string& name) {
    Process p;
    p.outPath = logs + "/" + name + ".out";
    p.errPath = logs + "/" + name + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, p.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, p.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    if (posix_spawn(&p.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

inline std::string ReadLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Ended Finish(const Process& p) {
    Ended e;
    int status = 0;
    rusage usage{};
    if (p.pid <= 0 || ::wait4(p.pid, &status, 0, &usage) != p.pid) return e;
    if (WIFEXITED(status)) e.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    e.megabytes = usage.ru_maxrss / 1024;
    e.out = ReadLog(p.outPath);
    e.err = ReadLog(p.errPath);
    return e;
}

// Runs program to its end.
inline Ended RunIn(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
                   const std::string& logs) {
    return Finish(Start(program, args, folder, logs, "run"));
}

}  // namespace ostravel::testing
