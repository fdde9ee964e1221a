#pragma once

// The tool's command line: every command with its arguments and options,
// declared once on a CLI11 app. The parser, the help, the usage errors, the
// bash completion and the manual page are all made from those declarations.

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostravel::cli {

inline constexpr const char* kProgramName = "ostravel-cli";

// Exit codes of every command.
enum ExitCode : int {
    kExitOk = 0,       // done
    kExitFailure = 1,  // an invalid input file, a failed write, an unexpected error
    kExitUsage = 2,    // unknown command or option, missing or surplus argument
};

// What a command does once its arguments are parsed.
class Command {
public:
    virtual ~Command() = default;
    virtual int Run(std::ostream& out, std::ostream& err) const = 0;
    // The arguments the command was parsed from, for a command that hands
    // them on to another program.
    virtual void SetArguments(const std::vector<std::string>& /*args*/) {}
};

// A command whose arguments are parsed into an Options struct and which runs
// with it.
template <typename Options>
class CommandWith final : public Command {
public:
    using RunFunction = int (*)(const Options& options, std::ostream& out, std::ostream& err);
    explicit CommandWith(RunFunction run) : run_(run) {}
    int Run(std::ostream& out, std::ostream& err) const override { return run_(options, out, err); }
    void SetArguments(const std::vector<std::string>& args) override {
        if constexpr (requires { options.arguments; }) options.arguments = args;
    }

    Options options;  // filled by the parser

private:
    RunFunction run_;
};

// How the value of an option or a positional argument is completed: not at
// all, with file names (a value name such as "FILE.kvts" offers the files
// ending in ".kvts", a picture the picture files, any other name every
// file), or with a list of words (one that ends in ':' is the start of a
// longer value, so no space follows it).
struct ValueCompletion {
    enum Kind { kNone, kFile, kWords };
    Kind kind = kNone;
    std::vector<std::string> fileSuffixes;  // kFile: {".kvts"}, or none for any file
    std::vector<std::string> words;         // kWords
    bool everyValue = true;                 // kWords: the words are all it takes (the help lists them)
};

class CommandLine;

// Where one command declares its arguments and options. Plain options go
// straight onto app with CLI11's own calls (names, variable, one-line
// description, type_name for the value, default, check(), excludes());
// File and Choice declare the options that completion needs to know more
// about.
class Declaration {
public:
    Declaration(CommandLine& line, CLI::App& app) : app(app), line_(line) {}

    CLI::App& app;

    // The paragraph that opens the command's help and its manual page entry
    // (lines already broken).
    void Details(std::string text);

    // An option or positional argument naming a file. The value name of an
    // option is set with ->type_name("FILE.kvts"); a positional's name is
    // its value name.
    CLI::Option* File(const std::string& names, std::string& path, const std::string& description = "");
    // An option naming a picture: completed with the files of the picture
    // types a texture may be, whatever the value name.
    CLI::Option* Picture(const std::string& names, std::string& path, const std::string& description = "");
    // Words offered for the value of an option that takes other values
    // too, such as "fit" and "ride:" for a view.
    void Offer(CLI::Option* option, std::vector<std::string> words);
    // The same for an option that may be given again and again, each time
    // with one file, all of them kept in order.
    CLI::Option* Files(const std::string& names, std::vector<std::string>& paths, const std::string& description = "");

    // An option that takes one of a few words, each standing for a value of
    // variable. The value name is the words joined by '|' unless set with
    // ->type_name(); the default shown is the word of variable's value.
    template <typename T>
    CLI::Option* Choice(const std::string& names, T& variable, const std::vector<std::pair<std::string, T>>& choices,
                        const std::string& description) {
        std::vector<std::pair<std::string, std::string>> values;
        for (const auto& [word, value] : choices) values.emplace_back(word, std::to_string(value));
        CLI::Option* option = app.add_option(names, variable, description);
        std::string shown;
        for (const auto& [word, value] : choices)
            if (value == variable) shown = word;
        return DeclareChoice(option, values, shown);
    }

private:
    CLI::Option* DeclareChoice(CLI::Option* option, const std::vector<std::pair<std::string, std::string>>& values,
                               const std::string& defaultWord);

    CommandLine& line_;
};

// For ->transform(): the value must be a whole decimal number from lowest
// to highest, written with digits only, and goes on without leading zeros
// (which CLI11 would read as an octal prefix: "050" means fifty here).
CLI::Validator WholeNumberIn(int lowest, int highest);

// For ->check(): the value must pass check, a function of the text that
// returns a Status; the Status's reason is the complaint.
template <typename Check>
CLI::Validator StatusCheck(Check check) {
    return CLI::Validator(
        [check](std::string& text) -> std::string {
            const auto checked = check(text);
            return checked ? std::string() : checked.reason;
        },
        "");
}

// The tool's command line. Parsing fills the options of the command that is
// named; the same object then describes every command for the help, the
// completion script and the manual page.
class PreviewDrawer;

class CommandLine {
public:
    // Declares every command; the preview command draws with drawer, or
    // without one hands itself over to the preview program.
    explicit CommandLine(const PreviewDrawer* drawer = nullptr);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    struct Parsed {
        const Command* command = nullptr;  // what to run; null when nothing is to run
        int exitCode = kExitOk;            // when command is null: help shown (0) or usage error (2)
    };

    // Parses the arguments after the program name. Help that is asked for
    // goes to out, usage errors to err. Call once per object.
    Parsed Parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

    const CLI::App& Tool() const { return root_; }
    std::vector<const CLI::App*> Commands() const;

    // The help of the tool (for Tool()) or of one command.
    std::string Help(const CLI::App& app) const;

    // A command's arguments as shown after its name, for example
    // "TRACK.kvtrack -o OUT.3ds"; withOptions adds "[options]" when some
    // optional options are not shown in it.
    std::string Synopsis(const CLI::App& command, bool withOptions) const;

    // The options of a command (or the tool) in declaration order, the help
    // option last, and its positional arguments.
    std::vector<const CLI::Option*> OptionsOf(const CLI::App& app) const;
    std::vector<const CLI::Option*> PositionalsOf(const CLI::App& app) const;

    // "-o, --output OUT.3ds", "--json", "TRACK.kvtrack": an option's names
    // and value name as the help shows them.
    std::string Names(const CLI::Option& option) const;
    // The value name alone ("OUT.3ds"); empty for a flag.
    std::string ValueName(const CLI::Option& option) const;
    // The one-line description with what is required, the choices and the
    // default added.
    std::string Description(const CLI::Option& option) const;

    ValueCompletion CompletionOf(const CLI::Option& option) const;
    const std::string& DetailsOf(const CLI::App& command) const;

private:
    friend class Declaration;

    struct Entry {
        CLI::App* app = nullptr;
        std::unique_ptr<Command> command;
        std::string details;
        CLI::Option* surplus = nullptr;  // collects the arguments beyond the declared ones
    };

    struct HelpOptions {
        std::string command;
    };

    template <typename Options>
    void Add(const char* name, void (*declare)(Declaration&, Options&),
             int (*run)(const Options&, std::ostream&, std::ostream&));
    Entry& AddEntry(const char* name, std::unique_ptr<Command> command);
    static CLI::Option* AddSurplus(CLI::App& app);
    const Entry* Find(const CLI::App& app) const;
    const Entry* Find(const std::string& name) const;
    const CLI::App* HelpAskedFor(const std::vector<std::string>& args) const;
    std::string CommandHelp(const CLI::App& command) const;
    std::string ToolHelp() const;

    CLI::App root_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::map<const CLI::Option*, ValueCompletion> completions_;
    std::unique_ptr<HelpOptions> help_;  // what the help command was given
    const CLI::App* helpApp_ = nullptr;
    const CLI::Option* version_ = nullptr;  // the tool's -V, --version
};

}  // namespace ostravel::cli
