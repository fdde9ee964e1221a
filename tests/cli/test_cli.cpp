// Runs ostravel-cli (and make-samples) as a user would and checks exit codes,
// output and the files written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RunProgram.h"
#include "fileio/WholeFile.h"
#include "trackio/TrackFile.h"
#include "trackio/TrackModel.h"

namespace {

using namespace ostravel;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ostravel::testing::RunProgram;
using ostravel::testing::RunResult;
using ostravel::testing::ShellQuote;

// The samples are read in place from the source tree, whose path the build passes in as a macro.
// Tests write only to their own folder.
const fs::path kSamples = fs::path(OSTRAVEL_SOURCE_DIR) / "samples";

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string,
// without a test failure.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Unlike ReadText, this reports a failed read as a test failure; the test still goes on, with
// whatever bytes it got.
std::vector<std::uint8_t> ReadBytes(const fs::path& p) {
    std::vector<std::uint8_t> bytes;
    const Status read = ReadWholeFile(bytes, p.string());
    EXPECT_TRUE(read) << p << ": " << read.reason;
    return bytes;
}

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test its own temporary folder, dir_, and helpers that run programs with it as their
// scratch folder. The folder goes away with the test, so tests do not see each other's files.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ostravel-cli-test-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so the string must be writable and holds
        // the real name afterwards. The ASSERT stops the test body from running without a folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot fail the
        // test.
        fs::remove_all(dir_, ec);
    }

    // Output is collected through stdout.txt and stderr.txt in dir_, overwritten by each run. A
    // test must not use these names for its own files; earlier results stay intact because
    // RunResult holds copies.
    RunResult Run(const std::string& program, const std::vector<std::string>& args) {
        return RunProgram(program, args, dir_);
    }
    RunResult Cli(const std::vector<std::string>& args) { return Run(OSTRAVEL_CLI_PATH, args); }

    // Parses JSON with Python and runs a short script on it (the document is d).
    RunResult Python(const std::string& json, const std::string& script) {
        const fs::path doc = dir_ / "doc.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Python opens it.
        std::ofstream(doc, std::ios::binary) << json;
        // With -c, argv[0] is "-c" itself and the document's path is argv[1]. The script can use
        // json, struct and sys without importing them.
        return Run("python3", {"-c", "import json,struct,sys\nd=json.load(open(sys.argv[1]))\n" + script, doc.string()});
    }

    fs::path dir_;
};

std::string Sample(const std::string& name) { return (kSamples / "tracks" / name).string(); }

// --- info -------------------------------------------------------------------

struct InfoCase {
    const char* file;
    // Whole lines of the report, without their line ends.
    std::vector<std::string> lines;
};

TEST_F(CliTest, InfoSummarisesEverySample) {
    // The oval's type counts add up to its segments: 17 + 1 + 2 = 20. Tunnels are runs of segment
    // indices, so 11–13 means 11, 12 and 13. A scenery object gets a count only when it is listed
    // more than once.
    const InfoCase cases[] = {
        {"oval.kvtrack",
         {"nodes: 20", "segments: 20", "segment types: 0 \u00D717, 1 \u00D71, 2 \u00D72", "tunnels: 11\u201313",
          "scenery objects: Station.3ds", "terrain: none", "unknown chunks: 0"}},
        {"hills.kvtrack",
         {"nodes: 24", "segments: 24", "tunnels: 16\u201319", "scenery objects: Station.3ds, Tree.3ds \u00D72",
          "terrain: 8 \u00D7 8", "info: \"Hills \u2014 a hill, a valley tunnel and a banked turn. Caf\u00e9 by the station.\""}},
        {"twin-tunnels.kvtrack", {"nodes: 22", "segments: 22", "tunnels: 0\u20132, 12\u201315", "terrain: none"}},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult r = Cli({"info", Sample(c.file)});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        // The line ends on both sides force a match of the whole line: "nodes: 20" must not be
        // satisfied by "nodes: 200".
        for (const std::string& line : c.lines) EXPECT_THAT(r.out, HasSubstr("\n" + line + "\n"));
    }
}

// Floats must read back bit for bit from the JSON text; strings must give
// back their raw bytes (each \u00XX one byte).
TEST_F(CliTest, JsonOfEverySampleParsesAndCarriesExactValues) {
    for (const char* file : {"oval.kvtrack", "hills.kvtrack", "twin-tunnels.kvtrack"}) {
        SCOPED_TRACE(file);
        const RunResult r = Cli({"info", "--json", Sample(file)});
        ASSERT_EQ(r.code, 0) << r.err;
        const fs::path doc = dir_ / "sample.json";
        std::ofstream(doc, std::ios::binary) << r.out;
        // json.tool exits with an error on text it cannot parse, which separates broken JSON from
        // a wrong value found below.
        EXPECT_EQ(Run("python3", {"-m", "json.tool", doc.string()}).code, 0);

        // Python prints six lines of facts from the JSON, and the C++ side builds the same six
        // from the track file. Packing a float as big-endian gives its bits in hex, so 1.0 prints
        // as 3f800000 on both sides and no decimal rounding can hide a difference.
        const RunResult py = Python(
            r.out,
            "f=lambda v: struct.pack('>f', v).hex()\n"
            "print(len(d['nodes']), d['nodeCount'], len(d['segments']), d['header']['size'])\n"
            "print(' '.join(f(n[k][a]) for n in d['nodes'] for k in ('position','controlIn','controlOut') for a in 'xyz'))\n"
            "print(' '.join(f(n['roll']) for n in d['nodes']))\n"
            "print(d['infoText'].encode('latin-1').hex())\n"
            "print(' '.join(str(i) for i, s in enumerate(d['segments']) if s['tunnel']))\n"
            "print(' '.join(str(c) for c in d['trackColours']))\n");
        ASSERT_EQ(py.code, 0) << py.err;

        TrackModel m;
        // The expected values come from the library's own reader, so the test compares the JSON
        // with what the program's code loads, not with fixed numbers.
        ASSERT_TRUE(ReadTrackFile(m, Sample(file)));
        auto hex = [](float v) {
            std::uint32_t bits;
            // memcpy reads the bits of the float without breaking the aliasing rules.
            std::memcpy(&bits, &v, 4);
            // Eight hex digits and the terminating null.
            char buf[9];
            std::snprintf(buf, sizeof buf, "%08x", bits);
            return std::string(buf);
        };
        std::ostringstream want;
        want << m.nodes.size() << " " << m.nodeCount << " " << m.segments.size() << " " << m.header.size << "\n";
        // The first exchange yields the empty string and leaves a space for the rest, which gives
        // the same spacing as Python's join.
        std::string sep;
        for (const BezierNode& n : m.nodes)
            for (const Vector3D* v : {&n.position, &n.controlIn, &n.controlOut})
                for (float x : {v->x, v->y, v->z}) want << std::exchange(sep, " ") << hex(x);
        want << "\n";
        // Cleared before each new list, or its line would begin with a space.
        sep.clear();
        for (const BezierNode& n : m.nodes) want << std::exchange(sep, " ") << hex(n.roll);
        want << "\n";
        for (char ch : m.infoText) {
            char buf[3];
            // Without the cast a byte such as 0xE9 could be sign-extended and print as ffffffe9
            // instead of e9.
            std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(ch));
            want << buf;
        }
        want << "\n";
        sep.clear();
        // Gives the indices of the tunnel segments, in step with enumerate in the script; for the
        // oval that is 11 12 13.
        for (std::size_t i = 0; i < m.segments.size(); ++i)
            if (m.segments[i].tunnel) want << std::exchange(sep, " ") << i;
        want << "\n";
        sep.clear();
        for (Colour c : m.trackColours) want << std::exchange(sep, " ") << c;
        want << "\n";
        EXPECT_EQ(py.out, want.str());
    }
}

// A model with the values that have no plain JSON or text form: NaN, the
// infinities, -0, control characters and bytes above 0x7F, an unknown chunk.
TEST_F(CliTest, OddValuesGiveValidJsonAndEscapedText) {
    TrackModel m;
    ClearTrackModel(m);
    m.infoText = "line1\nq\"\x01\xE9\x80";
    m.nodes.resize(1);
    // The model keeps each count beside its vector, so the test sets both to match; the same goes
    // for segments, catw entries and extraLength.
    m.nodeCount = 1;
    m.nodes[0].roll = std::numeric_limits<float>::quiet_NaN();
    m.nodes[0].position = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -0.0f};
    // A value with no exact binary form, the smallest subnormal float and the largest finite one.
    // They test that the shortest printed digits still identify the float.
    m.nodes[0].controlIn = {0.1f, 1e-45f, 3.4028235e38f};
    m.segments.resize(1);
    m.segmentCount = 1;
    m.segments[0].segmentType = 7;
    m.segments[0].colour1 = 0x123456;
    m.catwEntries.resize(1);
    m.catwCount = 1;
    m.catwEntries[0].extraLength = 3;
    m.catwEntries[0].extraBytes = {0x00, 0xAB, 0xFF};
    const fs::path track = dir_ / "odd.kvtrack";
    ASSERT_TRUE(WriteTrackFile(track.string(), m).ok);

    const RunResult text = Cli({"info", track.string()});
    ASSERT_EQ(text.code, 0) << text.err;
    // The text report escapes control characters as \x and two digits, and shows the high bytes as
    // Windows-1252 does: 0xE9 as é and 0x80 as the euro sign. The inner quote stays as it is.
    EXPECT_THAT(text.out, HasSubstr("info: \"line1\\x0Aq\"\\x01\u00E9\u20AC\"\n"));
    EXPECT_THAT(text.out, HasSubstr("segment types: 7 \u00D71\n"));

    const RunResult json = Cli({"info", "--json", track.string()});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_THAT(json.out, HasSubstr("\"infoText\": \"line1\\nq\\\"\\u0001\\u00e9\\u0080\""));
    const RunResult py = Python(json.out,
                                "n=d['nodes'][0]\n"
                                "print(n['roll'], n['position'], n['controlIn'])\n"
                                "print(d['segments'][0]['colour1'], d['catwEntries'][0]['extraBytes'])\n");
    ASSERT_EQ(py.code, 0) << py.err;
    // NaN and the infinities travel as strings, since JSON has no numbers for them; negative zero
    // stays a number and keeps its sign. Colours are plain decimals, 0x123456 being 1193046, and
    // extra bytes are one hex string.
    EXPECT_EQ(py.out,
              "NaN {'x': 'Infinity', 'y': '-Infinity', 'z': -0.0} {'x': 0.1, 'y': 1e-45, 'z': 3.4028235e+38}\n"
              "1193046 00abff\n");
}

// --- rewrite ----------------------------------------------------------------

TEST_F(CliTest, RewriteReproducesEverySampleByteForByte) {
    for (const char* file : {"oval.kvtrack", "hills.kvtrack", "twin-tunnels.kvtrack"}) {
        SCOPED_TRACE(file);
        // The name already ends in .kvtrack, so nothing is appended and the message must show
        // exactly this path.
        const fs::path out = dir_ / file;
        const RunResult r = Cli({"rewrite", Sample(file), out.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        const auto original = ReadBytes(Sample(file));
        // A byte-for-byte copy has the size of the original, so the expected message can be built
        // from the source file.
        EXPECT_EQ(r.out, "wrote " + out.string() + " (" + std::to_string(original.size()) + " bytes)\n");
        EXPECT_EQ(ReadBytes(out), original);
    }
}

TEST_F(CliTest, RewriteAppendsTheExtension) {
    const fs::path out = dir_ / "copy";
    const RunResult r = Cli({"rewrite", Sample("oval.kvtrack"), out.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The message has to name the file really written, copy.kvtrack, not the argument. The size
    // after the bracket is left to the test above.
    EXPECT_THAT(r.out, StartsWith("wrote " + out.string() + ".kvtrack ("));
    EXPECT_EQ(ReadBytes(out.string() + ".kvtrack"), ReadBytes(Sample("oval.kvtrack")));
}

// A chunk with a tag the program does not know, added as a last child of the
// header, survives a rewrite.
TEST_F(CliTest, RewriteKeepsAnUnknownChunk) {
    std::vector<std::uint8_t> bytes = ReadBytes(Sample("oval.kvtrack"));
    // A four-byte tag, the payload length 6 as a big-endian number, and six bytes of payload: 14
    // bytes in all.
    const std::vector<std::uint8_t> chunk = {'X', 'T', 'R', 'A', 0, 0, 0, 6, 'h', 'e', 'l', 'l', 'o', '!'};
    // Adds delta to the 32-bit big-endian number at the given offset and writes it back in place:
    // 00 00 00 FF plus 1 becomes 00 00 01 00.
    auto addBE = [&](std::size_t at, std::uint32_t delta) {
        std::uint32_t v = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                          (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        v += delta;
        for (int k = 0; k < 4; ++k) bytes[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
    };
    // The header's size grows by the whole chunk, 14 bytes, and its child count by one, so that
    // the header accounts for the added chunk.
    addBE(4, static_cast<std::uint32_t>(chunk.size()));  // header size
    addBE(28, 1);                                        // header childCount
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    const fs::path in = dir_ / "extra.kvtrack", out = dir_ / "extra-out.kvtrack", again = dir_ / "again.kvtrack";
    WriteBytes(in, bytes);

    const RunResult info = Cli({"info", in.string()});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_THAT(info.out, HasSubstr("\nunknown chunks: 1\n"));
    const RunResult json = Cli({"info", "--json", in.string()});
    // The bytes are the whole chunk in hex, tag and length included: 58545241 is XTRA, 00000006
    // the length, and the rest is hello!.
    EXPECT_THAT(json.out, HasSubstr("\"parent\": \"KVRD\",\n      \"bytes\": \"585452410000000668656c6c6f21\""));

    ASSERT_EQ(Cli({"rewrite", in.string(), out.string()}).code, 0);
    const auto written = ReadBytes(out);
    // Looks for the 14 bytes anywhere in the output, so the chunk may change its place but not its
    // content.
    EXPECT_NE(std::search(written.begin(), written.end(), chunk.begin(), chunk.end()), written.end());
    EXPECT_THAT(Cli({"info", out.string()}).out, HasSubstr("\nunknown chunks: 1\n"));
    ASSERT_EQ(Cli({"rewrite", out.string(), again.string()}).code, 0);
    // Rewriting the rewritten file must change nothing more: whatever order the first pass settles
    // on is stable.
    EXPECT_EQ(ReadBytes(again), written);
}

TEST_F(CliTest, RewriteFailureIsReportedAndLeavesNoFile) {
    // The parent folder does not exist, so the output file cannot be created while the input is a
    // good track.
    const fs::path out = dir_ / "no-such-folder" / "out.kvtrack";
    const RunResult r = Cli({"rewrite", Sample("oval.kvtrack"), out.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, StartsWith("Error - Could not write the track file! ("));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out));
}

// --- bad files --------------------------------------------------------------

struct BadFileCase {
    const char* name;     // file name in the temp folder ("" : no file written)
    std::string content;  // file content
    bool wantReason;      // the reader is expected to say why
};

TEST_F(CliTest, InvalidTrackFilesExitOneWithTheMessage) {
    const std::string oval = ReadText(Sample("oval.kvtrack"));
    // Each case breaks one thing. The wrong tag replaces the first four bytes and keeps the rest,
    // the truncated file ends after 700 bytes, and the last one is a good track under a wrong
    // extension.
    const BadFileCase cases[] = {
        {"missing.kvtrack", "", false},
        {"wrong-tag.kvtrack", "XXXX" + oval.substr(4), false},
        {"truncated.kvtrack", oval.substr(0, 700), true},
        {"empty.kvtrack", "", false},
        {"wrong-extension.txt", oval, false},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_ / c.name;
        // The missing file is the one case not created; the empty one is created with no bytes.
        // The name is turned into a std::string because comparing the pointers would not compare
        // the text.
        if (std::string(c.name) != "missing.kvtrack") std::ofstream(p, std::ios::binary) << c.content;
        // All three commands read a track first, so each must fail in the same way. The first
        // element names its type so that the loop's list has one to deduce.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", p.string()}, {"info", "--json", p.string()},
              {"rewrite", p.string(), (dir_ / "out.kvtrack").string()}}) {
            const RunResult r = Cli(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_THAT(r.err, StartsWith("Error - Invalid Track File!"));
            // Where no reason is wanted the test does not forbid one; it just does not ask.
            if (c.wantReason) {
            EXPECT_THAT(r.err, HasSubstr("! ("));
        }
            // The first line end must be the last character, so the message takes exactly one
            // line.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        }
        // A rewrite whose input is bad must not leave an output file behind.
        EXPECT_FALSE(fs::exists(dir_ / "out.kvtrack"));
    }
}

TEST_F(CliTest, InvalidShapeFilesExitOneWithTheMessage) {
    const std::string box = ReadText(kSamples / "elements" / "Box.kvts");
    // The 50 bytes kept of the truncated shape are less than half of Box.kvts, which has 104. The
    // short file ends inside the four-byte tag.
    const BadFileCase cases[] = {
        {"missing.kvts", "", false},
        {"wrong-tag.kvts", "KVTX" + box.substr(4), false},
        {"truncated.kvts", box.substr(0, 50), true},
        {"short.kvts", "KVT", false},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_ / c.name;
        if (std::string(c.name) != "missing.kvts") std::ofstream(p, std::ios::binary) << c.content;
        const RunResult r = Cli({"shape-info", p.string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, StartsWith("Error - Invalid Tunnel Shape File!"));
        if (c.wantReason) {
            EXPECT_THAT(r.err, HasSubstr("! ("));
        }
    }
}

// --- shape-info -------------------------------------------------------------

TEST_F(CliTest, ShapeInfoListsBothPointsOfEveryNode) {
    const RunResult box = Cli({"shape-info", (kSamples / "elements" / "Box.kvts").string()});
    EXPECT_EQ(box.code, 0) << box.err;
    // The exact block checks the order of the nodes and the pairing of the points. In this shape
    // the outside lies 0.5 further out on both axes: (2, -1) goes with (2.5, -1.5).
    EXPECT_THAT(box.out, HasSubstr("\nnodes: 4\n"
                                   "  0: inside (2, -1, 0)  outside (2.5, -1.5, 0)\n"
                                   "  1: inside (2, 3, 0)  outside (2.5, 3.5, 0)\n"
                                   "  2: inside (-2, 3, 0)  outside (-2.5, 3.5, 0)\n"
                                   "  3: inside (-2, -1, 0)  outside (-2.5, -1.5, 0)\n"));
    const RunResult rounded = Cli({"shape-info", (kSamples / "elements" / "Rounded.kvts").string()});
    EXPECT_EQ(rounded.code, 0) << rounded.err;
    // Only the first and the last of the eight nodes are checked here; index 7 shows that the
    // numbering starts at 0.
    EXPECT_THAT(rounded.out, HasSubstr("\nnodes: 8\n  0: inside (2, 0, 0)  outside (2.5, 0, 0)\n"));
    EXPECT_THAT(rounded.out, HasSubstr("\n  7: inside (1, -1, 0)  outside (1, -1.5, 0)\n"));
}

// --- usage and help ---------------------------------------------------------

TEST_F(CliTest, UsageErrorsExitTwoWithAHint) {
    const std::string oval = Sample("oval.kvtrack");
    // Covers a missing command, unknown commands and options, and too few or too many files. Where
    // a track is named it is a good one, so that only the arguments can be at fault.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"--frobnicate"},
        {"info"},
        {"info", "--bogus", oval},
        {"info", oval, oval},
        {"rewrite", oval},
        {"rewrite"},
        {"rewrite", "-x", oval, "out.kvtrack"},
        {"shape-info"},
        {"help", "frobnicate"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = Cli(args);
        // Status 2 is for a wrong call; a file that cannot be read or written gives 1, as the
        // tests above expect.
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, StartsWith("ostravel-cli: "));
        // The hint stands on a line of its own after the error. Its end is left open here.
        EXPECT_THAT(r.err, HasSubstr("\nTry 'ostravel-cli "));
    }
}

TEST_F(CliTest, HelpExitsZero) {
    // Help can be asked for in general or for one command, before or after its name. In {"info",
    // "--help"} the missing file must not count as a usage error.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "Usage: ostravel-cli <command>"},
        {{"-h"}, "Usage: ostravel-cli <command>"},
        {{"help"}, "Usage: ostravel-cli <command>"},
        {{"help", "info"}, "Usage: ostravel-cli info [--json] TRACK.kvtrack"},
        {{"info", "--help"}, "Usage: ostravel-cli info [--json] TRACK.kvtrack"},
        {{"rewrite", "-h"}, "Usage: ostravel-cli rewrite [--lock-wait SECONDS] IN.kvtrack OUT.kvtrack"},
        {{"help", "shape-info"}, "Usage: ostravel-cli shape-info FILE.kvts"},
    };
    for (const auto& [args, usage] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = Cli(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_THAT(r.out, StartsWith(usage));
        // Help that was asked for goes to standard output, with nothing on standard error, the
        // reverse of a usage error.
        EXPECT_EQ(r.err, "");
    }
}

// An argument after "--" is a file name even when it starts with '-'.
TEST_F(CliTest, DoubleDashEndsTheOptions) {
    const fs::path odd = dir_ / "-odd.kvtrack";
    fs::copy_file(Sample("oval.kvtrack"), odd);
    // The shell changes into the folder first so that the argument really begins with a dash; the
    // full path would begin with a slash and test nothing.
    const RunResult relative = Run("/bin/sh", {"-c", "cd " + ShellQuote(dir_.string()) + " && " +
                                                         ShellQuote(OSTRAVEL_CLI_PATH) + " info -- -odd.kvtrack"});
    EXPECT_EQ(relative.code, 0) << relative.err;
    EXPECT_THAT(relative.out, HasSubstr("\ntunnels: 11\u201313\n"));
}

// A report that cannot be written is a failure, not a success.
TEST_F(CliTest, UnwritableOutputExitsOne) {
    // Every write to this Linux device fails as if the disk were full. Systems without it skip the
    // test.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The redirection inside the inner shell replaces the one RunProgram sets up, so the report
    // goes to the full device while standard error is still collected.
    const RunResult r = Run("/bin/sh", {"-c", ShellQuote(OSTRAVEL_CLI_PATH) + " info " +
                                                  ShellQuote(Sample("oval.kvtrack")) + " >/dev/full"});
    EXPECT_EQ(r.code, 1);
    EXPECT_THAT(r.err, HasSubstr("could not write to standard output"));
}

// A path is shown as given (it is not text from a track file).
TEST_F(CliTest, PathsAreShownAsGiven) {
    const fs::path p = dir_ / "Caf\u00e9.kvtrack";
    fs::copy_file(Sample("oval.kvtrack"), p);
    const RunResult r = Cli({"info", p.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The é is two UTF-8 bytes here and must come out as the same two, not be converted like the
    // single-byte text of a track.
    EXPECT_THAT(r.out, StartsWith("track: " + p.string() + "\n"));
}

// Paths and texts that would command a terminal reach it escaped, on
// standard output and in every message on standard error.
TEST_F(CliTest, NothingPrintedCanCommandTheTerminal) {
    const std::string oval = Sample("oval.kvtrack");
    // U+009B in UTF-8, a one-character form of ESC followed by a bracket. The literal is split
    // because a hex escape takes all the hex digits that follow, and would take in the 2.
    const std::string csi = (dir_ / "\xC2\x9B" "2J.kvtrack").string();
    const std::string stray = (dir_ / "bad\xFF.kvtrack").string();
    // With these two files present, info succeeds and the path appears on standard output; the
    // other paths lead to messages on standard error.
    fs::copy_file(oval, csi);
    fs::copy_file(oval, stray);
    const struct {
        std::vector<std::string> args;
        bool onError;        // the text is on stderr (else stdout)
        std::string shown;   // as it must appear
    } cases[] = {
        {{"info", "\x1B]0;X\a\x1B[2J.kvtrack"}, true, "\"\\x1B]0;X\\x07\\x1B[2J.kvtrack\""},
        {{"info", csi}, false, "track: " + (dir_ / "\\u009B2J.kvtrack").string() + "\n"},
        {{"info", stray}, false, "bad\\xFF.kvtrack\n"},
        {{"backups", csi}, false, "no backups of " + (dir_ / "\\u009B2J.kvtrack").string()},
        {{"\x1B[31mred"}, true, "unknown command '\\x1B[31mred'"},
        {{"info", "--\x9B"}, true, "unknown option '--\\x9B'"},
        {{"build", oval, "-o", "nowhere/\x1B[2J.3ds"}, true, "\\x1B[2J.3ds"},
        {{"build", oval, "-o", "x.3ds", "--shape", "\xC2\x9B.kvts"}, true, "\"\\u009B.kvts\""},
    };
    for (const auto& c : cases) {
        const RunResult r = Cli(c.args);
        const std::string& text = c.onError ? r.err : r.out;
        EXPECT_THAT(text, HasSubstr(c.shown)) << c.args[0];
        // Both streams are searched for every raw sequence, whichever of them carries the expected
        // text, so an escaped copy on one cannot hide a raw one on the other.
        for (const std::string& raw : {std::string("\x1B"), std::string("\x07"), std::string("\xC2\x9B"), std::string("\xFF")}) {
            EXPECT_EQ(r.out.find(raw), std::string::npos) << c.args[0] << ": raw on stdout";
            EXPECT_EQ(r.err.find(raw), std::string::npos) << c.args[0] << ": raw on stderr";
        }
    }
}

// --- samples ----------------------------------------------------------------

TEST_F(CliTest, MakeSamplesReproducesTheCommittedFiles) {
    // The generator gets the target folder as its argument and writes the tracks and elements
    // folders below it.
    const RunResult r = Run(OSTRAVEL_MAKE_SAMPLES_PATH, {dir_.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* file : {"tracks/oval.kvtrack", "tracks/hills.kvtrack", "tracks/twin-tunnels.kvtrack",
                             "elements/Box.kvts", "elements/Rounded.kvts"}) {
        SCOPED_TRACE(file);
        const auto committed = ReadBytes(kSamples / file);
        // Stops here if the committed file could not be read, since two empty results would
        // compare equal.
        ASSERT_FALSE(committed.empty());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the bytes of both files; the
        // hint is what helps then.
        EXPECT_TRUE(ReadBytes(dir_ / file) == committed) << "regenerate with: make-samples samples";
    }
    // A fixed size for the committed file, which does not depend on the generator: a change of
    // format made to both would still show up here.
    EXPECT_EQ(fs::file_size(kSamples / "elements" / "Box.kvts"), 104u);
}

}  // namespace
