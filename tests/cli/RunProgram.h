#pragma once

// Runs a program as a user would, through the shell, and collects what it
// printed and how it exited.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ostravel::testing {

struct RunResult {
    int code = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// A word in single quotes for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs program with args (every argument quoted); its standard output and
// error go through files in scratch, a folder of the test's.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& scratch) {
    std::string cmd = ShellQuote(program);
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    const std::filesystem::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    cmd += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string()) + " </dev/null";
    const int status = std::system(cmd.c_str());
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    r.out = read(out);
    r.err = read(err);
    return r;
}

}  // namespace ostravel::testing
