// The bash completion script: generated functions that say what each command
// takes, and one fixed function that works out what the word at the cursor is.

#include <ostream>
#include <string>
#include <vector>

#include "cli/Documentation.h"

namespace ostravel::cli {

namespace {

// A word in single quotes for the shell.
std::string Quoted(const std::string& word) {
    std::string text = "'";
    // A single quote cannot appear inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::string QuotedWords(const std::vector<std::string>& words) {
    std::string text;
    // Each word brings its own leading space, so the result can directly follow a command name,
    // and an empty list adds nothing.
    for (const std::string& w : words) text += " " + Quoted(w);
    return text;
}

// Every name of an option: "-o", "--output".
std::vector<std::string> NamesOf(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& s : option.get_snames()) names.push_back("-" + s);
    for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
    return names;
}

// The shell command that offers the values of a completion ("" for none).
std::string Offer(const ValueCompletion& completion) {
    switch (completion.kind) {
        case ValueCompletion::kFile:
            // With no suffixes the shell function is called without arguments, which makes it
            // offer every file.
            return "_ostravel_cli_files" + QuotedWords(completion.fileSuffixes);
        case ValueCompletion::kWords:
            return "_ostravel_cli_words" + QuotedWords(completion.words);
        case ValueCompletion::kNone:
            break;
    }
    return "";
}

// Both functions read cur, a local of _ostravel_cli, which bash makes visible to the functions it
// calls. The word list is joined and split again by compgen -W, so an offered word must not
// contain blanks. For files, the -X "!*suffix" filter drops the names that do not end in the
// suffix, and -d adds the folders back.
constexpr const char* kHelpers = R"(# Offers those of the words given that start with the word at the cursor; a
# word that ends in ':' starts a longer value, so no space follows it.
_ostravel_cli_words() {
  mapfile -t COMPREPLY < <(compgen -W "$*" -- "$cur")
  if [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} == *: ]]; then
    compopt -o nospace 2>/dev/null
  fi
}

# Offers the folders and the files whose names end in one of the suffixes
# given (every file when none is given).
_ostravel_cli_files() {
  compopt -o filenames 2>/dev/null
  if [ $# -gt 0 ]; then
    mapfile -t COMPREPLY < <(compgen -d -- "$cur"; for suffix in "$@"; do compgen -f -X "!*$suffix" -- "$cur"; done)
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

)";

// Bash usually splits "--option=value" into three words, so a pending option survives the "=" and
// is cleared by the value. An "=" with no option pending makes the loop skip the word after it. A
// lone "-" counts as an argument. After "rewrite a.kvtrack " the count is 1, which selects the
// offer for OUT.
constexpr const char* kMain = R"(_ostravel_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} command='' option='' argument=0 ended='' word i=1
  COMPREPLY=()
  # The command is the first word that is not an option.
  while [ "$i" -lt "$COMP_CWORD" ]; do
    case ${COMP_WORDS[i]} in
      -*) ;;
      *) command=${COMP_WORDS[i]}; break ;;
    esac
    i=$((i + 1))
  done
  if [ -z "$command" ]; then
    case $cur in
      -*) _ostravel_cli_words $(_ostravel_cli_options '') ;;
      *) _ostravel_cli_commands ;;
    esac
    return 0
  fi
  # The words between the command and the cursor: options, the values of
  # those that take one (after a separate "=" for --option=value), "--" and
  # the arguments.
  for ((i = i + 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [ -n "$option" ]; then
      [ "$word" = "=" ] || option=''
      continue
    fi
    if [ -z "$ended" ]; then
      case $word in
        --) ended=1; continue ;;
        =) option='='; continue ;;
        -?*) if _ostravel_cli_value "$command" "$word"; then option=$word; fi; continue ;;
      esac
    fi
    argument=$((argument + 1))
  done
  if [ -n "$option" ]; then
    if [ "$cur" = "=" ]; then cur=''; fi
    _ostravel_cli_value "$command" "$option" offer
  elif [ -z "$ended" ] && [[ $cur == -* ]]; then
    _ostravel_cli_words $(_ostravel_cli_options "$command")
  else
    _ostravel_cli_argument "$command" "$argument"
  fi
  return 0
}

complete -F _ostravel_cli ostravel-cli
)";

}  // namespace

// The names of the generated functions, and the meaning of their parameters, have to match the
// calls in kMain, which is written last and registers the completion.
void WriteBashCompletion(std::ostream& out, const CommandLine& line) {
    const std::vector<const CLI::App*> commands = line.Commands();

    out << "# bash completion for " << kProgramName << "\n"
        << "# Made from the tool's declarations of its commands and options when it is\n"
        << "# built; change those, not this file.\n\n"
        << kHelpers;

    std::vector<std::string> names;
    for (const CLI::App* c : commands) names.push_back(c->get_name());
    out << "_ostravel_cli_commands() {\n  _ostravel_cli_words" << QuotedWords(names) << "\n}\n\n";

    out << "# The options of command $1 (of the tool when $1 is empty).\n"
        << "_ostravel_cli_options() {\n  case $1 in\n";
    // Writes one case arm that echoes the names; the caller leaves the substitution unquoted so
    // that the shell splits them into words.
    auto optionsLine = [&](const std::string& pattern, const CLI::App& app) {
        std::vector<std::string> all;
        for (const CLI::Option* o : line.OptionsOf(app))
            for (const std::string& n : NamesOf(*o)) all.push_back(n);
        out << "    " << pattern << ") echo" << QuotedWords(all) << " ;;\n";
    };
    optionsLine("''", line.Tool());
    for (const CLI::App* c : commands) optionsLine(Quoted(c->get_name()), *c);
    out << "  esac\n}\n\n";

    out << "# Succeeds when option $2 of command $1 takes a value; offers the values\n"
        << "# when $3 is given.\n"
        << "_ostravel_cli_value() {\n  case \"$1 $2\" in\n";
    for (const CLI::App* c : commands) {
        for (const CLI::Option* o : line.OptionsOf(*c)) {
            // A value that may be left out is not asked for: the next word
            // completes as it would without the option.
            if (line.ValueName(*o).empty() || o->get_expected_min() == 0) continue;
            std::string pattern;
            // Command and option form a single key, and the names are alternatives of one arm:
            // 'cmd -o'|'cmd --output'.
            for (const std::string& n : NamesOf(*o))
                pattern += (pattern.empty() ? "" : "|") + Quoted(c->get_name() + " " + n);
            const std::string offer = Offer(line.CompletionOf(*o));
            // Without $3 the test succeeds and nothing is offered, which is how kMain asks whether
            // a value follows. An arm with no offer is empty and succeeds as well, so the option's
            // value is still skipped when arguments are counted.
            out << "    " << pattern << ")" << (offer.empty() ? "" : " [ -z \"$3\" ] || " + offer) << " ;;\n";
        }
    }
    // Flags and unknown options end here and fail, so the next word is not taken for a value.
    out << "    *) return 1 ;;\n  esac\n}\n\n";

    out << "# Offers the values of argument $2 (counted from 0) of command $1.\n"
        << "_ostravel_cli_argument() {\n  case \"$1 $2\" in\n";
    for (const CLI::App* c : commands) {
        const std::vector<const CLI::Option*> positionals = line.PositionalsOf(*c);
        // The index is the number kMain counts up in argument, so the order of PositionalsOf has
        // to be the order in which arguments are filled.
        for (std::size_t i = 0; i < positionals.size(); ++i) {
            const std::string offer = Offer(line.CompletionOf(*positionals[i]));
            // An argument with nothing to offer gets no arm; the case then matches nothing and
            // COMPREPLY stays empty.
            if (!offer.empty())
                out << "    " << Quoted(c->get_name() + " " + std::to_string(i)) << ") " << offer << " ;;\n";
        }
    }
    out << "  esac\n}\n\n" << kMain;
}

}  // namespace ostravel::cli
