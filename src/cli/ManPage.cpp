// The manual page: the tool's help, every command with its details and
// options, and the exit status, in man(7) macros.

#include <ostream>
#include <string>
#include <vector>

#include "cli/Documentation.h"

namespace ostravel::cli {

namespace {

// Text for roff: backslashes and hyphens escaped (a plain '-' may be set as
// a hyphen, and options must come out as typed), and a line that would read
// as a request kept as text.
std::string Roff(const std::string& text) {
    std::string escaped;
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) escaped += "\\&";
        if (c == '\\')
            escaped += "\\e";
        else if (c == '-')
            escaped += "\\-";
        else
            escaped += c;
        lineStart = c == '\n';
    }
    return escaped;
}

// An argument of a request, in double quotes.
std::string RoffArgument(const std::string& text) {
    std::string quoted;
    for (char c : Roff(text)) quoted += c == '"' ? std::string("\\(dq") : std::string(1, c);
    return "\"" + quoted + "\"";
}

// An option as a paragraph tag: its names in bold, the value in italics.
std::string Tag(const CommandLine& line, const CLI::Option& option) {
    std::string tag;
    for (const std::string& s : option.get_snames()) tag += (tag.empty() ? "" : ", ") + ("\\fB" + Roff("-" + s) + "\\fR");
    for (const std::string& l : option.get_lnames())
        tag += (tag.empty() ? "" : ", ") + ("\\fB" + Roff("--" + l) + "\\fR");
    const std::string value = line.ValueName(option);
    if (!value.empty()) tag += " \\fI" + Roff(value) + "\\fR";
    return tag;
}

void WriteOptions(std::ostream& out, const CommandLine& line, const CLI::App& app) {
    for (const CLI::Option* o : line.OptionsOf(app))
        out << ".TP\n" << Tag(line, *o) << "\n" << Roff(line.Description(*o)) << "\n";
}

}  // namespace

void WriteManPage(std::ostream& out, const CommandLine& line, std::string_view version) {
    const CLI::App& tool = line.Tool();
    const std::string program = Roff(kProgramName);
    out << ".\\\" Made from the tool's declarations of its commands and options when it is\n"
        << ".\\\" built; change those, not this file.\n"
        << ".TH OSTRAVEL\\-CLI 1 \"\" " << RoffArgument("Ostravel " + std::string(version)) << " \"User Commands\"\n"
        << ".SH NAME\n"
        << program << " \\- the headless companion of the Ostravel desktop tool\n"
        << ".SH SYNOPSIS\n";
    out << ".B " << program << "\n.I command\n[\\fIoptions\\fR] [\\fIarguments\\fR]\n";
    for (const CLI::App* c : line.Commands()) {
        out << ".br\n.B " << program << " " << Roff(c->get_name()) << "\n";
        const std::string synopsis = line.Synopsis(*c, true);
        if (!synopsis.empty()) out << Roff(synopsis) << "\n";
    }
    out << ".SH DESCRIPTION\n" << Roff(tool.get_description()) << "\n";

    out << ".SH COMMANDS\n";
    for (const CLI::App* c : line.Commands()) {
        const std::string synopsis = line.Synopsis(*c, false);
        out << ".SS " << RoffArgument(c->get_name() + (synopsis.empty() ? "" : " " + synopsis)) << "\n";
        const std::string& details = line.DetailsOf(*c);
        out << Roff(details.empty() ? c->get_description() : details) << "\n";
        WriteOptions(out, line, *c);
        if (!c->get_footer().empty()) out << ".PP\n" << Roff(c->get_footer()) << "\n";
    }

    out << ".SH OPTIONS\n";
    WriteOptions(out, line, tool);
    out << ".SH \"EXIT STATUS\"\n" << Roff(tool.get_footer()) << "\n";
}

}  // namespace ostravel::cli
