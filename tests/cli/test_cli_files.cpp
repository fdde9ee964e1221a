// The bash completion script and the manual page that the build makes from
// the command line's declarations: the script is sourced in bash and asked
// what it offers, the page is rendered with groff.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "cli/CommandLine.h"
#include "support/TempFolder.h"

namespace ostravel::cli {
namespace {

using ::testing::HasSubstr;
using testing::RunProgram;
using testing::RunResult;

// The newline ends a line and is not kept, so "a\nb\n" gives {"a", "b"} with no empty string after
// it, and empty text gives an empty list. The rows that expect no offer rely on that. An empty
// line in the middle stays as "".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // For a last line without a newline end is npos, and substr cuts the oversized length down
        // to what is left of the text.
        lines.push_back(text.substr(start, end - start));
        // npos needs its own case: npos + 1 wraps round to 0, and the loop would start over for
        // ever.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The order of the offers is not under test, so both sides are brought into byte order. There '-'
// comes before letters and capitals before small letters: --help, -V, -h.
std::vector<std::string> Sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

// Every name of every option of app.
std::vector<std::string> OptionNames(const CommandLine& line, const CLI::App& app) {
    // CLI11 keeps the names without their dashes, so they are put back here to match what a user
    // types.
    std::vector<std::string> names;
    for (const CLI::Option* o : line.OptionsOf(app)) {
        for (const std::string& s : o->get_snames()) names.push_back("-" + s);
        for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
    }
    return names;
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        // All files hold the same "x", so only their names can decide what is offered. The name
        // with a leading dash shows how the script tells a file from an option.
        for (const char* name : {"a.kvtrack", "-odd.kvtrack", "b.kvts", "c.3ds", "d.txt", "e.png", "f.JPG", "g.bmp"})
            std::ofstream(files.File(name)) << "x";
        // A folder is expected wherever files are offered by their ending, since the path wanted
        // may lead through it.
        std::filesystem::create_directory(files.File("sub"));
    }

    // What the script offers, sorted, for the words after "ostravel-cli" with
    // the cursor on the last of them, in the folder of files.
    std::vector<std::string> Offered(const std::vector<std::string>& words) {
        // After -c and its command, "bash" becomes $0, the script $1 and the folder $2; shift 2
        // then leaves just the words in "$@". For {"info", "-"} COMP_WORDS has three entries and
        // COMP_CWORD is 2. The quotes keep an empty last word, which stands for a cursor after a
        // space. The steps are joined by &&, so one that fails shows in the exit code.
        std::vector<std::string> args = {
            "-c",
            "source \"$1\" && cd \"$2\" && shift 2 && COMP_WORDS=(ostravel-cli \"$@\") && "
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _ostravel_cli && "
            "for w in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$w\"; done",
            "bash", OSTRAVEL_CLI_COMPLETION, files.path().string()};
        args.insert(args.end(), words.begin(), words.end());
        const RunResult r = RunProgram("bash", args, scratch.path());
        EXPECT_EQ(r.code, 0) << r.err;
        // Bash can complain on stderr and still exit with 0, so this is checked apart from the
        // code.
        EXPECT_EQ(r.err, "");
        return Sorted(Lines(r.out));
    }

    // The run gets scratch as its folder, apart from files, so nothing left there can turn up
    // among the offers.
    testing::TempFolder files, scratch;
};

// The last word is the one being completed. The lists are compared element by element, so offered
// must be written in the order Sorted gives.
struct CompletionCase {
    std::vector<std::string> words;
    std::vector<std::string> offered;  // sorted
};

TEST_F(Completion, OffersWhatTheWordAtTheCursorCanBe) {
    const std::vector<std::string> kvtrack = {"-odd.kvtrack", "a.kvtrack", "sub"};
#ifdef OSTRAVEL_CLI_PREVIEW
    const std::vector<std::string> commands = {"backups", "build", "info", "preview", "restore", "rewrite",
                                               "shape-info"};
#else
    const std::vector<std::string> commands = {"backups", "build", "info", "restore", "rewrite", "shape-info"};
#endif
    std::vector<std::string> commandsAndHelp = commands;
    // Index 2 puts "help" between "build" and "info" with or without the preview, which keeps the
    // list sorted. A new command that sorts before "help" moves this index.
    commandsAndHelp.insert(commandsAndHelp.begin() + 2, "help");
    // Bash breaks words at '=' by default, so --preshape=r reaches the script as "--preshape",
    // "=", "r". That is why "=" stands as a word of its own in some rows, even as the word at the
    // cursor.
    const CompletionCase cases[] = {
        {{""}, commandsAndHelp},
        {{"sh"}, {"shape-info"}},
        {{"-"}, {"--help", "--version", "-V", "-h"}},
        {{"frobnicate", ""}, {}},
        {{"help", ""}, commands},
        {{"restore", ""}, kvtrack},
        {{"backups", "-"}, {"--help", "-h"}},
        {{"info", "-"}, {"--help", "--json", "-h"}},
        {{"info", ""}, kvtrack},
        {{"info", "--", "-"}, {"-odd.kvtrack"}},
        {{"rewrite", "a.kvtrack", ""}, kvtrack},
        {{"shape-info", ""}, {"b.kvts", "sub"}},
        {{"build", "--detail", ""}, {"extreme", "high", "low", "normal", "poor"}},
        {{"build", "t.kvtrack", "--detail", "n"}, {"normal"}},
        {{"build", "--preshape", ""}, {"box", "rounded"}},
        {{"build", "--preshape", "=", "r"}, {"rounded"}},
        {{"build", "--preshape", "="}, {"box", "rounded"}},
        {{"build", "--shape", ""}, {"b.kvts", "sub"}},
        {{"build", "-o", ""}, {"c.3ds", "sub"}},
        {{"build", "--output", "=", ""}, {"c.3ds", "sub"}},
        {{"build", "--track-out", ""},
         {"-odd.kvtrack", "a.kvtrack", "b.kvts", "c.3ds", "d.txt", "e.png", "f.JPG", "g.bmp", "sub"}},
        // A texture: the pictures, in either case of their names.
        {{"build", "--texture", ""}, {"e.png", "f.JPG", "g.bmp", "sub"}},
        {{"build", "--texture", "r.png", "--inner-texture", "f"}, {"f.JPG"}},
        {{"build", "--colour", ""}, {}},
        {{"build", ""}, kvtrack},
        {{"build", "--colour", "FF8000", "--double-sided", ""}, kvtrack},
        {{"build", "--output", "=", "m.3ds", ""}, kvtrack},
        {{"build", "a.kvtrack", ""}, {}},
        {{"build", "a.kvtrack", "--de"}, {"--detail"}},
#ifdef OSTRAVEL_CLI_PREVIEW
        {{"preview", ""}, kvtrack},
        {{"preview", "a.kvtrack", "-o", ""}, {"e.png", "sub"}},  // PICTURE.png
        {{"preview", "a.kvtrack", "--view", ""}, {"fit", "ride:"}},
        {{"preview", "a.kvtrack", "--view", "r"}, {"ride:"}},
        {{"preview", "--detail", "h"}, {"high"}},
        {{"preview", "a.kvtrack", "--si"}, {"--size"}},
        {{"preview", "a.kvtrack", "--track"}, {}},
#endif
    };
    // The trace names the words of a failing row, and EXPECT lets the rows after it run as well.
    for (const CompletionCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(Offered(c.words), c.offered);
    }
}

// Every command and every option each declares, so that a new one cannot be
// missing from the script.
TEST_F(Completion, OffersEveryDeclaredCommandAndOption) {
    const CommandLine line;
    std::vector<std::string> commands;
    for (const CLI::App* c : line.Commands()) commands.push_back(c->get_name());
    // Commands() holds help too, so it is part of what an empty first word must offer.
    EXPECT_EQ(Offered({""}), Sorted(commands));
    EXPECT_EQ(Offered({"-"}), Sorted(OptionNames(line, line.Tool())));
    for (const CLI::App* c : line.Commands()) {
        SCOPED_TRACE(c->get_name());
        // A lone "-" asks for all the options of the command. The lists must be equal, so a name
        // that the script offers but the command no longer declares fails as well.
        EXPECT_EQ(Offered({c->get_name(), "-"}), Sorted(OptionNames(line, *c)));
    }
}

TEST(ManualPage, RendersWithEveryCommandAndOption) {
    // An empty path stands for a build without groff, and the test is then reported as skipped,
    // not failed.
    if (std::string(OSTRAVEL_GROFF).empty()) GTEST_SKIP() << "no groff";
    testing::TempFolder scratch;
    // -ww: every warning; -P-cbou: plain text, no emphasis.
    const RunResult warnings = RunProgram(OSTRAVEL_GROFF, {"-man", "-Tutf8", "-ww", "-z", OSTRAVEL_CLI_MANUAL},
                                          scratch.path());
    EXPECT_EQ(warnings.code, 0);
    // A warning need not change groff's exit code, so stderr has to be empty as well.
    EXPECT_EQ(warnings.err, "");
    const RunResult page = RunProgram(OSTRAVEL_GROFF, {"-man", "-Tutf8", "-P-cbou", OSTRAVEL_CLI_MANUAL},
                                      scratch.path());
    // Without a page the checks below would all fail and bury the cause, so the test stops here.
    ASSERT_EQ(page.code, 0) << page.err;
    EXPECT_THAT(page.out, HasSubstr("ostravel-cli - the headless companion of the Ostravel desktop tool"));
    EXPECT_THAT(page.out, HasSubstr("EXIT STATUS"));

    const CommandLine line;
    for (const CLI::App* c : line.Commands()) {
        SCOPED_TRACE(c->get_name());
        // The newline at the end makes the synopsis reach the end of its line, so one that groff
        // wraps or that has more text after it does not match.
        EXPECT_THAT(page.out, HasSubstr("ostravel-cli " + c->get_name() + " " + line.Synopsis(*c, true) + "\n"));
        // A paragraph tag at the page's indent, its description beside or below it.
        for (const CLI::Option* o : line.OptionsOf(*c)) EXPECT_THAT(page.out, HasSubstr("\n       " + line.Names(*o)));
    }
}

}  // namespace
}  // namespace ostravel::cli
