// Replays a fuzz target's corpus as an ordinary test: every file of the
// folder given is fed, in name order, to the target's entry, which aborts on
// any fault it finds. The file being replayed is named when that happens.
//
//   NAME_replay CORPUS_FOLDER

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/WholeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The file being replayed, for the abort handler (which may only write).
char current[4096] = "";

void SayWhichFile(int signal) {
    const char* text = "\nreplay: the target failed on ";
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
    (void)!::write(STDERR_FILENO, current, std::strlen(current));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "replay: no inputs in %s\n", argv[1]);
        return 1;
    }
    std::sort(files.begin(), files.end());
    ::signal(SIGABRT, SayWhichFile);
    ::signal(SIGSEGV, SayWhichFile);

    std::uint64_t bytes = 0;
    for (const std::filesystem::path& file : files) {
        std::snprintf(current, sizeof current, "%s", file.c_str());
        std::vector<std::uint8_t> input;
        if (const ostravel::Status read = ostravel::ReadWholeFile(input, file.string()); !read) {
            std::fprintf(stderr, "replay: %s\n", read.reason.c_str());
            return 1;
        }
        // libFuzzer never passes a null pointer, not even for an empty input.
        const std::uint8_t none = 0;
        LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
        bytes += input.size();
    }
    std::printf("replayed %zu inputs (%llu bytes) from %s\n", files.size(), static_cast<unsigned long long>(bytes),
                argv[1]);
    return 0;
}
