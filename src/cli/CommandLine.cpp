/*
 * Turns the argument words into either a command ready to run or an exit code, and builds the help
 * texts from the same declarations the parser uses. The constructor registers the commands through
 * Add, which lets a declare function fill a CLI11 subcommand bound to that command's own options
 * object. Parse answers version and help requests first, then runs CLI11, and words its failures
 * from what was left over or not given. The map completions_, keyed by option pointer, records
 * what is known of an option's values; the help texts read it, and so does the shell completion.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <system_error>

#include "cli/Commands.h"
#include "ostravel/Version.h"

namespace ostravel::cli {

namespace {

constexpr const char* kToolDescription =
    "Reads and writes Kavrondo track files (.kvtrack) and Ostravel tunnel shape\n"
    "files (.kvts) without the desktop program.";
constexpr const char* kToolFooter = "Exit status: 0 success, 1 invalid file or failed write, 2 usage error.";

// The picture files a texture is offered from, in both cases of their names.
const std::vector<std::string> kPictureSuffixes = {".png", ".PNG", ".jpg", ".JPG", ".jpeg", ".JPEG", ".bmp", ".BMP"};

// The separator depends on the text so far and not on the position, so an empty first word leaves
// no separator behind it.
std::string Join(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty()) text += separator;
        text += w;
    }
    return text;
}

// "a", "a and b", "a, b and c" (or "a, b or c").
std::string JoinAsList(const std::vector<std::string>& words, const std::string& last) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // With three words, index 1 gets ", " and index 2, the last, gets the joining word: "a, b
        // and c". A single word gets neither, and an empty list gives an empty text.
        if (i > 0) text += i + 1 == words.size() ? " " + last + " " : ", ";
        text += words[i];
    }
    return text;
}

// An option whose value may be left out has a minimum of 0 but a maximum above 0, so it does not
// count as a flag here.
bool IsFlag(const CLI::Option& option) { return option.get_expected_max() == 0; }

// A word that reads as an option ("-x", "--xyz"); "-" alone is a file name.
bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// Two columns: the left one as wide as its widest entry, two spaces apart.
std::string Columns(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::size_t width = 0;
    for (const auto& [left, right] : rows) width = std::max(width, left.size());
    std::string text;
    for (const auto& [left, right] : rows) {
        std::string line = "  " + left;
        // Margin, widest entry and gap: with a widest entry of 10 characters each description
        // starts after 14. The width is the maximum over all rows, so the resize pads and cannot
        // cut an entry short.
        line.resize(2 + width + 2, ' ');
        text += line + right + "\n";
    }
    return text;
}

}  // namespace

CLI::Validator WholeNumberIn(int lowest, int highest) {
    const std::string range = std::to_string(lowest) + "-" + std::to_string(highest);
    // The bounds and the range text are captured by value because the check runs during parsing,
    // long after this function has returned. An empty result accepts the word; other text is the
    // complaint.
    return CLI::Validator(
        [lowest, highest, range](std::string& text) -> std::string {
            int value = 0;
            const char* end = text.data() + text.size();
            const auto [stop, ec] = std::from_chars(text.data(), end, value);
            // Refuses a minus sign where negative numbers are out of range; without this "-0"
            // would parse as 0 and pass for a range such as 0-5.
            const bool digits = !text.empty() && ((text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && lowest < 0));
            // An overflowing number shows in ec and trailing characters in stop, so "12x" is
            // refused although its first two characters parse.
            if (!digits || ec != std::errc() || stop != end || value < lowest || value > highest)
                return "'" + text + "' is not a whole number " + range;
            // Rewrites the word in its plain form, for example "007" as "7".
            text = std::to_string(value);
            return {};
        },
        "");
}

void Declaration::Details(std::string text) {
    // The entry is already in entries_ when the declare function runs, since Add creates it first.
    // One entry at most has this app, so the text is moved from only once.
    for (auto& entry : line_.entries_)
        if (entry->app == &app) entry->details = std::move(text);
}

CLI::Option* Declaration::File(const std::string& names, std::string& path, const std::string& description) {
    CLI::Option* option = app.add_option(names, path, description);
    // No suffixes are set here; CompletionOf then derives one from the value name, if that has an
    // extension.
    line_.completions_[option].kind = ValueCompletion::kFile;
    return option;
}

CLI::Option* Declaration::Picture(const std::string& names, std::string& path, const std::string& description) {
    CLI::Option* option = app.add_option(names, path, description);
    ValueCompletion& completion = line_.completions_[option];
    completion.kind = ValueCompletion::kFile;
    // Setting the suffixes keeps CompletionOf from deriving one from the value name.
    completion.fileSuffixes = kPictureSuffixes;
    return option;
}

void Declaration::Offer(CLI::Option* option, std::vector<std::string> words) {
    ValueCompletion& completion = line_.completions_[option];
    completion.kind = ValueCompletion::kWords;
    completion.words = std::move(words);
    // The words are suggestions and other values are accepted too, so Description must not list
    // them as the full choice.
    completion.everyValue = false;
}

CLI::Option* Declaration::Files(const std::string& names, std::vector<std::string>& paths,
                                const std::string& description) {
    // One use of the option takes one path, so the word after it is not swallowed as a second
    // path. TakeAll replaces the take-the-last default set on the tool, which would drop all but
    // the final path of a repeated option.
    CLI::Option* option = app.add_option(names, paths, description)
                              ->allow_extra_args(false)
                              ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    line_.completions_[option].kind = ValueCompletion::kFile;
    return option;
}

CLI::Option* Declaration::DeclareChoice(CLI::Option* option,
                                        const std::vector<std::pair<std::string, std::string>>& values,
                                        const std::string& defaultWord) {
    std::vector<std::string> words;
    for (const auto& [word, value] : values) words.push_back(word);
    // The word typed is replaced by its paired value before the option stores it, so the command
    // sees the value and not the word. Both lists are copied into the check, as it runs after this
    // call's arguments may be gone.
    option->transform(CLI::Validator(
        [values, words](std::string& text) -> std::string {
            for (const auto& [word, value] : values) {
                if (text == word) {
                    text = value;
                    return {};
                }
            }
            return "'" + text + "' is not " + JoinAsList(words, "or");
        },
        ""));
    // The value name spells out the choices, as in "a|b". Description compares against this same
    // joined form to avoid listing them twice.
    option->type_name(Join(words, "|"));
    // This is the text the help shows as the default; it does not set the variable behind the
    // option.
    if (!defaultWord.empty()) option->default_str(defaultWord);
    ValueCompletion& completion = line_.completions_[option];
    completion.kind = ValueCompletion::kWords;
    completion.words = words;
    return option;
}

template <typename Options>
void CommandLine::Add(const char* name, void (*declare)(Declaration&, Options&),
                      int (*run)(const Options&, std::ostream&, std::ostream&)) {
    // The options object lives inside the command on the heap, so the reference taken here stays
    // good when the unique_ptr is moved into the entry. CLI11 keeps pointers into that object and
    // writes to it while parsing.
    auto command = std::make_unique<CommandWith<Options>>(run);
    Options& options = command->options;
    Entry& entry = AddEntry(name, std::move(command));
    Declaration declaration(*this, *entry.app);
    declare(declaration, options);
    entry.surplus = AddSurplus(*entry.app);
}

// Declared after everything else, so that the declared positionals are
// filled first. It asks for at least one word so that a "--" after the
// declared ones stays with the command (CLI11 hands it back to the tool
// otherwise).
CLI::Option* CommandLine::AddSurplus(CLI::App& app) {
    // Catches the arguments beyond the declared ones without binding them to a variable; Parse
    // only looks at its count. The empty group hides it from CLI11's own help, and PositionalsOf
    // leaves it out of the tool's.
    return app.add_option("surplus")
        ->expected(1, -1)
        ->allow_extra_args()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group("");
}

// The command may be null, as for help, which Parse answers itself and never hands out to be run.
CommandLine::Entry& CommandLine::AddEntry(const char* name, std::unique_ptr<Command> command) {
    auto entry = std::make_unique<Entry>();
    entry->app = root_.add_subcommand(name);
    entry->app->set_help_flag("-h,--help", "show this help");
    entry->app->footer("");  // not the tool's
    entry->command = std::move(command);
    entries_.push_back(std::move(entry));
    // The vector holds pointers, so this reference stays valid when later commands make it grow.
    return *entries_.back();
}

CommandLine::CommandLine(const PreviewDrawer* drawer) : root_(kToolDescription, kProgramName) {
    root_.set_help_flag("-h,--help", "show this help; after a command, that command's help");
    // Answered by Parse before anything else is parsed.
    version_ = root_.add_flag("-V,--version")->description("print the version and exit");
    root_.footer(kToolFooter);
    // What is left over (unknown options and commands, surplus arguments) is
    // reported by Parse, in the tool's own words.
    root_.allow_extras();
    // Options are written -o and --option on every system; a path such as
    // /tmp/x.kvtrack is an argument on Windows too (the commands below
    // inherit this).
    root_.allow_windows_style_options(false);
    // Having no command is let through so that Parse can report it in its own words. The settings
    // on root_ have to be made before the Add calls below, because a CLI11 subcommand takes over
    // its parent's settings when it is created.
    root_.require_subcommand(0, 1);
    // An option given twice takes the last value, as the hand parser did.
    root_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    // Every command, in the order of the tool's help.
    Add<InfoOptions>("info", DeclareInfo, RunInfo);
    Add<RewriteOptions>("rewrite", DeclareRewrite, RunRewrite);
    Add<ShapeInfoOptions>("shape-info", DeclareShapeInfo, RunShapeInfo);
    Add<BuildOptions>("build", DeclareBuild, RunBuild);
    Add<BackupsOptions>("backups", DeclareBackups, RunBackups);
    Add<RestoreOptions>("restore", DeclareRestore, RunRestore);
#ifdef OSTRAVEL_CLI_PREVIEW
    Add<PreviewOptions>("preview", DeclarePreview, RunPreview);
    // Relies on the Add just above: back() must be the preview entry, since the static_cast is not
    // checked. Another Add placed in between would make it point at the wrong type.
    static_cast<CommandWith<PreviewOptions>&>(*entries_.back()->command).options.drawer = drawer;
#else
    (void)drawer;
#endif

    // help [COMMAND]: parsed like the others, answered by Parse.
    std::vector<std::string> names;
    // Collected before help gets its own entry, so "help" is not among the words offered for
    // COMMAND, although "help help" is understood.
    for (const auto& e : entries_) names.push_back(e->app->get_name());
    auto helpOptions = std::make_unique<HelpOptions>();
    Entry& help = AddEntry("help", nullptr);
    help.app->description("this text, or the help of one command");
    CLI::Option* named = help.app->add_option("COMMAND", helpOptions->command);
    // These words are the full set, so everyValue is true and Description may list them.
    completions_[named] = ValueCompletion{ValueCompletion::kWords, {}, names, true};
    help.surplus = AddSurplus(*help.app);
    // Moving the pointer leaves the object where it is, so the reference CLI11 holds to its
    // command string stays valid for as long as help_ owns it.
    help_ = std::move(helpOptions);
    helpApp_ = help.app;
}

CommandLine::~CommandLine() = default;

std::vector<const CLI::App*> CommandLine::Commands() const {
    std::vector<const CLI::App*> apps;
    for (const auto& e : entries_) apps.push_back(e->app);
    return apps;
}

// Gives null for the tool itself, which has no entry; callers that may be passed root_ have to
// allow for that.
const CommandLine::Entry* CommandLine::Find(const CLI::App& app) const {
    for (const auto& e : entries_)
        if (e->app == &app) return e.get();
    return nullptr;
}

const CommandLine::Entry* CommandLine::Find(const std::string& name) const {
    for (const auto& e : entries_)
        if (e->app->get_name() == name) return e.get();
    return nullptr;
}

// The help option is filtered out and appended again, so it comes last in the lists whatever the
// order of declaration.
std::vector<const CLI::Option*> CommandLine::OptionsOf(const CLI::App& app) const {
    std::vector<const CLI::Option*> options =
        app.get_options([&](const CLI::Option* o) { return o->nonpositional() && o != app.get_help_ptr(); });
    if (app.get_help_ptr()) options.push_back(app.get_help_ptr());
    return options;
}

// Without the surplus option, which is there for error reporting, so that usage lines and
// completion show just the declared arguments.
std::vector<const CLI::Option*> CommandLine::PositionalsOf(const CLI::App& app) const {
    const Entry* entry = Find(app);
    return app.get_options([&](const CLI::Option* o) {
        return !o->nonpositional() && !(entry && o == entry->surplus);
    });
}

std::string CommandLine::ValueName(const CLI::Option& option) const {
    if (!option.nonpositional()) return option.get_name();
    if (IsFlag(option)) return {};
    // CLI11 adds the descriptions of some checks after a ':'.
    const std::string type = option.get_type_name();
    // A type "INT:CHECK" gives "INT"; without a colon find returns npos and substr keeps the whole
    // name.
    const std::string name = type.substr(0, type.find(':'));
    // A value that may be left out.
    return option.get_expected_min() == 0 ? "[" + name + "]" : name;
}

// Short names come before long ones, then the value: an option with both names and a value PATH
// gives "-o, --output PATH".
std::string CommandLine::Names(const CLI::Option& option) const {
    if (!option.nonpositional()) return option.get_name();
    std::vector<std::string> names;
    for (const std::string& s : option.get_snames()) names.push_back("-" + s);
    for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
    std::string text = Join(names, ", ");
    if (!IsFlag(option)) text += " " + ValueName(option);
    return text;
}

std::string CommandLine::Description(const CLI::Option& option) const {
    std::string text = option.get_description();
    const ValueCompletion completion = CompletionOf(option);
    // The words are added only if they are the complete set and the value name does not show them
    // already. An option made by DeclareChoice shows "a|b" as its value name, so its description
    // stays as written.
    if (completion.kind == ValueCompletion::kWords && completion.everyValue &&
        ValueName(option) != Join(completion.words, "|"))
        text += (text.empty() ? "" : ": ") + JoinAsList(completion.words, "or");
    if (option.get_required()) text += " (required)";
    if (!option.get_default_str().empty()) text += " (default " + option.get_default_str() + ")";
    return text;
}

ValueCompletion CommandLine::CompletionOf(const CLI::Option& option) const {
    const auto found = completions_.find(&option);
    if (found == completions_.end()) return {};
    // Works on a copy, so the derived suffix does not end up in the stored record.
    ValueCompletion completion = found->second;
    if (completion.kind == ValueCompletion::kFile && completion.fileSuffixes.empty()) {
        // "FILE.kvts" offers the .kvts files; "PATH" any file.
        const std::string name = ValueName(option);
        const std::size_t dot = name.rfind('.');
        // For "FILE.kvts" the dot is at 4 and the suffix is ".kvts". A dot at the very start or
        // end gives no suffix, which means any file.
        if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) completion.fileSuffixes = {name.substr(dot)};
    }
    return completion;
}

const std::string& CommandLine::DetailsOf(const CLI::App& command) const {
    // Static because a reference is returned: it must outlive the call when the app has no entry.
    static const std::string none;
    const Entry* entry = Find(command);
    return entry ? entry->details : none;
}

// A single optional option is written out in brackets, even with withOptions false. Two or more
// are summed up as "[options]", and left out altogether when withOptions is false, which keeps the
// command list of the tool's help short. Required options are shown in either case.
std::string CommandLine::Synopsis(const CLI::App& command, bool withOptions) const {
    std::vector<const CLI::Option*> optional, required;
    for (const CLI::Option* o : OptionsOf(command)) {
        if (o == command.get_help_ptr()) continue;
        (o->get_required() ? required : optional).push_back(o);
    }
    // An option as used: its first name and its value.
    auto used = [&](const CLI::Option& o) {
        // OptionsOf yields only named options, so one without a short name has a long one and
        // front() is valid.
        std::string name = o.get_snames().empty() ? "--" + o.get_lnames().front() : "-" + o.get_snames().front();
        return IsFlag(o) ? name : name + " " + ValueName(o);
    };
    std::vector<std::string> parts;
    if (optional.size() == 1) parts.push_back("[" + used(*optional.front()) + "]");
    for (const CLI::Option* p : PositionalsOf(command))
        parts.push_back(p->get_required() ? p->get_name() : "[" + p->get_name() + "]");
    for (const CLI::Option* o : required) parts.push_back(used(*o));
    if (withOptions && optional.size() > 1) parts.push_back("[options]");
    return Join(parts, " ");
}

std::string CommandLine::Help(const CLI::App& app) const {
    // The help command has no page of its own: "help help" and "help --help" print the tool's
    // help.
    return &app == &root_ || &app == helpApp_ ? ToolHelp() : CommandHelp(app);
}

std::string CommandLine::ToolHelp() const {
    std::string text = std::string("Usage: ") + kProgramName + " <command> [options] [arguments]\n\n";
    text += root_.get_description() + "\n\nCommands:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CLI::App* c : Commands()) {
        const std::string synopsis = Synopsis(*c, false);
        rows.emplace_back(c->get_name() + (synopsis.empty() ? "" : " " + synopsis), c->get_description());
    }
    text += Columns(rows);
    // The rows are reused for a second table, whose column width is measured afresh.
    rows.clear();
    for (const CLI::Option* o : OptionsOf(root_)) rows.emplace_back(Names(*o), Description(*o));
    text += "\nOptions:\n" + Columns(rows);
    text += "\n" + root_.get_footer() + "\n";
    return text;
}

// Positional arguments get no table of their own; the usage line names them.
std::string CommandLine::CommandHelp(const CLI::App& command) const {
    std::string text = std::string("Usage: ") + kProgramName + " " + command.get_name();
    const std::string synopsis = Synopsis(command, true);
    text += (synopsis.empty() ? "" : " " + synopsis) + "\n\n";
    if (!DetailsOf(command).empty()) text += DetailsOf(command) + "\n\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CLI::Option* o : OptionsOf(command)) rows.emplace_back(Names(*o), Description(*o));
    text += "Options:\n" + Columns(rows);
    if (!command.get_footer().empty()) text += "\n" + command.get_footer() + "\n";
    return text;
}

// A help option anywhere before "--" asks for help, even where an option
// would take it as its value: right after the program name the tool's help,
// after a command that command's.
const CLI::App* CommandLine::HelpAskedFor(const std::vector<std::string>& args) const {
    if (args.empty()) return nullptr;
    if (root_.get_help_ptr()->check_name(args[0])) return &root_;
    const Entry* entry = Find(args[0]);
    if (!entry) return nullptr;
    // The search stops at "--", so in "rewrite -- -h" the last word is a file name.
    for (std::size_t i = 1; i < args.size() && args[i] != "--"; ++i)
        if (entry->app->get_help_ptr()->check_name(args[i])) return entry->app;
    return nullptr;
}

// A null command in the result means that everything is done and the caller should exit with the
// code beside it. A command that is returned still belongs to entries_ and must not outlive this
// object.
CommandLine::Parsed CommandLine::Parse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Recognised only as the first word, and before CLI11 runs, so whatever follows it is not
    // checked.
    if (!args.empty() && version_->check_name(args[0])) {
        out << "Ostravel " << kVersion << "\n";
        return {nullptr, kExitOk};
    }
    if (const CLI::App* asked = HelpAskedFor(args)) {
        out << Help(*asked);
        return {nullptr, kExitOk};
    }

    enum class Failure { kNone, kMissing, kExcluded, kNoValue, kHelp, kOther };
    Failure failure = Failure::kNone;
    std::string complaint;
    try {
        // CLI11 takes the words of a vector from its back, hence the reversed copy. Failures are
        // only noted here, because a leftover word often explains them better: "rewrite --wat
        // a.kvtrack" also lacks OUT, but is reported as an unknown option.
        root_.parse(std::vector<std::string>(args.rbegin(), args.rend()));
    } catch (const CLI::RequiredError& e) {
        failure = Failure::kMissing;
        complaint = e.what();
    } catch (const CLI::ExcludesError& e) {
        failure = Failure::kExcluded;
        complaint = e.what();
    } catch (const CLI::ArgumentMismatch& e) {
        failure = Failure::kNoValue;
        complaint = e.what();
    } catch (const CLI::CallForHelp&) {
        // Still needed after HelpAskedFor, which compares whole words and so misses a help letter
        // joined to another short flag.
        failure = Failure::kHelp;
    } catch (const CLI::ParseError& e) {
        // Has to stay the last handler: the types caught above derive from ParseError and would
        // end up here otherwise.
        failure = Failure::kOther;
        complaint = e.what();
    }

    const std::vector<CLI::App*> chosen = root_.get_subcommands();
    // The limit of one command set in the constructor makes front() the only one chosen.
    const Entry* entry = chosen.empty() ? nullptr : Find(*chosen.front());
    // Errors of a command point to its help; those of the tool and of the
    // help command to the tool's.
    const std::string hint = entry && entry->app != helpApp_ ? entry->app->get_name() : "";
    auto usage = [&](const std::string& message) { return Parsed{nullptr, UsageError(err, hint, message)}; };
    auto toolUsage = [&](const std::string& message) { return Parsed{nullptr, UsageError(err, "", message)}; };

    // What CLI11 left over, first: the unknown options of the command, the
    // arguments beyond those it takes, and what the tool itself did not know.
    if (entry) {
        for (const std::string& word : entry->app->remaining())
            if (word != "--") return usage("unknown option '" + word + "'");
        // Three files given to rewrite end here with "too many arguments: rewrite takes IN.kvtrack
        // and OUT.kvtrack".
        if (entry->surplus->count() > 0) {
            std::vector<std::string> takes;
            for (const CLI::Option* p : PositionalsOf(*entry->app))
                takes.push_back(p->get_required() ? p->get_name() : "[" + p->get_name() + "]");
            return usage("too many arguments: " + entry->app->get_name() + " takes " +
                         (takes.empty() ? std::string("none") : JoinAsList(takes, "and")));
        }
    }
    // Returns on its first pass, so just the first leftover word is reported; with none left the
    // loop is skipped.
    for (const std::string& word : root_.remaining())
        return toolUsage((LooksLikeOption(word) ? "unknown option '" : "unknown command '") + word + "'");
    if (!entry) return toolUsage("no command given");

    const CLI::App& app = *entry->app;
    switch (failure) {
        case Failure::kNone:
            break;
        // The exception names one missing item, so the counts are used to list them together:
        // "rewrite" alone gives "missing IN.kvtrack and OUT.kvtrack". CLI11's text is the fallback
        // if the counts show nothing missing.
        case Failure::kMissing: {
            std::vector<std::string> missing;
            for (const CLI::Option* p : PositionalsOf(app))
                if (p->get_required() && p->count() == 0) missing.push_back(p->get_name());
            for (const CLI::Option* o : OptionsOf(app)) {
                if (!o->get_required() || o->count() > 0) continue;
                const std::string name =
                    o->get_snames().empty() ? "--" + o->get_lnames().front() : "-" + o->get_snames().front();
                missing.push_back(IsFlag(*o) ? name : name + " " + ValueName(*o));
            }
            return usage(missing.empty() ? complaint : "missing " + JoinAsList(missing, "and"));
        }
        case Failure::kExcluded:
            // Looks for the first pair that was really given, so that the message names both
            // sides.
            for (const CLI::Option* o : OptionsOf(app)) {
                if (o->count() == 0) continue;
                for (const CLI::Option* other : o->get_excludes())
                    if (other->count() > 0)
                        return usage(o->get_name() + " and " + other->get_name() + " exclude each other");
            }
            return usage(complaint);
        case Failure::kNoValue:
            // Values are taken whatever they look like, so the option that
            // is short of one is the last argument.
            if (!args.empty() && LooksLikeOption(args.back()))
                return usage("option '" + args.back() + "' needs a value");
            return usage(complaint);
        case Failure::kHelp:
            out << Help(app);
            return {nullptr, kExitOk};
        case Failure::kOther:
            return usage(complaint);
    }

    if (entry->app == helpApp_) {
        // The parsed name is looked up only now, after leftovers and failures are dealt with, so
        // an extra word after COMMAND is an error and prints no help.
        if (help_->command.empty()) {
            out << ToolHelp();
            return {nullptr, kExitOk};
        }
        const Entry* named = Find(help_->command);
        if (!named) return toolUsage("unknown command '" + help_->command + "'");
        out << Help(*named->app);
        return {nullptr, kExitOk};
    }
    // Reached only when parsing succeeded, so the options are filled in. The command gets all the
    // words, its own name included.
    entry->command->SetArguments(args);
    return {entry->command.get(), kExitOk};
}

}  // namespace ostravel::cli
