#!/usr/bin/env bash
# Remakes the table of faults and attacks in docs/reliability.md: runs every
# test that covers a row (each test binary once) and writes, for each row,
# whether its tests passed; with the safety benchmark built, also its figures.
#
#   tools/reliability-report.sh [BUILD_DIR]    BUILD_DIR defaults to build/
#
# The rows are listed below: the fault or attack, what happens now, and the
# tests that show it (BINARY:FILTER, BINARY relative to BUILD_DIR/tests, a
# gtest filter; qt:BINARY for a Qt Test program, which passes as a whole;
# ctest:NAME for a test CTest runs, such as one in a virtual X server).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
doc=$root/docs/reliability.md
work=$(mktemp -d "${TMPDIR:-/tmp}/ostravel-reliability-XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/rows.txt" <<'ROWS'
1|A second build of the same track with the same `-o`|The first build's output is `NAME.bak`, the original `NAME.bak.1`; the tunnel is placed once|pipeline/pipeline_cli_safety_tests:Safety.RepeatedBuildsKeepEveryVersion tunnel/tunnel_build_tests:Build.TwoBuildsKeepOneRecordAndEveryVersion tunnel/tunnel_modification_tests:TrackModifications.PlacingAFileTheTrackListsKeepsItsEntry
1|Eleven and more builds of one track|The newest previous versions are kept as `.bak`, `.bak.1` … `.bak.10`; a gap ends the rotation; of a track the oldest copy stays (b12), of other files it is dropped|fileio/fileio_tests:BackupGenerations.EveryReplacementKeepsThePreviousVersionUpToTheBound:BackupGenerations.OnlyTheRunUpToTheFirstGapMoves
1|`NAME.bak` a symbolic or hard link to the track|Refused before any write, naming both; the backup layer never takes a link for a copy|pipeline/pipeline_cli_safety_tests:Safety.RepeatedBuildsKeepEveryVersion fileio/fileio_tests:BackupGenerations.ALinkToTheFileIsNeverTakenForItsCopy
1|A build that does not change the track|The track is left alone and no backup is made|tunnel/tunnel_build_tests:Build.WithoutModificationsTheTrackIsLeftAsItWas fileio/fileio_tests:BackupGenerations.TheSameContentWritesNothing
1|`restore` of a backup, and of a file that is no track|The version replaced is kept as `NAME.bak`; a backup that is no track is refused|pipeline/pipeline_cli_safety_tests:Safety.RepeatedBuildsKeepEveryVersion fileio/fileio_tests:BackupGenerations.ReplacingWithAFileCopiesIt
2|Eight builds of one track started together, eight `-o` names|All exit 0, every object is in the final track, the backups hold every version back to the original|pipeline/pipeline_cli_safety_tests:Safety.EightBuildsStartedTogetherLoseNothing
2|A build or rewrite while another process holds the track|It waits (`--lock-wait`, 30 s), then reads the track afresh; with no wait left it refuses and writes nothing|pipeline/pipeline_cli_safety_tests:Safety.ABuildWaitsForTheTracksLockOrRefuses fileio/fileio_tests:TrackLock.*
2|The desktop program's "Make" after the track changed on disk|It builds under the same lock from the track as it is now, through the build request `ostravel-cli build` fills too|qt:robustness/robustness_desktop_guards
3|`-o` spelled as the track, its backup, the `--track-out` file or the `--shape` file (`./`, `dir/..`, absolute, links)|Refused before any write, naming both files|tunnel/tunnel_build_check_tests:Refusal.EveryCaseIsRefusedBeforeAnythingIsWritten fileio/fileio_tests:FileIdentity.SpellingsOfOneFileAreOneFile qt:robustness/robustness_desktop_guards
3|A folder whose full path is over 4096 bytes|Files compare by identity there too; builds and refusals as anywhere|pipeline/pipeline_cli_safety_tests:Safety.LongNamesLinksAndDeepFolders fileio/fileio_tests:FileIdentity.PathsLongerThanTheSystemTakes
4|A FIFO, a socket, a character device, `/dev/null` behind a link, a folder at `-o`, `--track-out` or `rewrite OUT`|Refused with the kind of file, without blocking; the target is untouched|fileio/fileio_tests:AtomicFileWriter.RefusesEverythingButARegularFileWithoutOpeningIt pipeline/pipeline_cli_safety_tests:Safety.OddFilesAtTheOutputsAreRefusedWithoutBlocking tunnel/tunnel_build_check_tests:Refusal.EveryCaseIsRefusedBeforeAnythingIsWritten
5|A root build of a 0600 track owned by another user|The track and its backup stay 0600 and the user's|fileio/fileio_tests:AtomicFileWriter.ReplacedFileKeepsItsOwnerWhenRootWrites:BackupGenerations.ACopyHasTheModeAndOwnerOfTheFile pipeline/pipeline_cli_safety_tests:Safety.OwnerAndModeOfTheTrackAreKept
6|A cross-section with a NaN or infinite coordinate|Refused at build time with the node and coordinate; nothing written|tunnel/tunnel_build_check_tests:Refusal.EveryCaseIsRefusedBeforeAnythingIsWritten robustness/robustness_hostile_inputs:HostileInputs.*
6|An empty cross-section|A notice that there is nothing to sweep; nothing written|tunnel/tunnel_build_tests:Build.EmptyCrossSectionGivesANoticeAndWritesNothing
6|An output name outside Windows-1252 (`туннель.3ds`, `日本.3ds`) to be placed in the track|Refused, naming the characters the track cannot store; fine with `--no-place`|tunnel/tunnel_build_check_tests:Refusal.* robustness/robustness_hostile_inputs:HostileInputs.*
6|A `--texture` whose name beside the `.3ds` is a different file, a folder, or one of the build's own files; a texture that cannot be read or named in Windows-1252|Refused before any write (a different file is replaced only with `--force` or the desktop program's yes); the same content is left alone; a failed copy writes nothing else|tunnel/tunnel_build_tests:Textures.*
7|Track names of 240–255 bytes, `-o` names of 244–255 bytes|Built while the backups' names fit (track names up to 251 bytes); otherwise refused before any write|pipeline/pipeline_cli_safety_tests:Safety.LongNamesLinksAndDeepFolders tunnel/tunnel_build_check_tests:Refusal.LongNamesThatFitAreBuilt fileio/fileio_tests:AtomicFileWriter.NamesUpToTheLongestTheFolderTakes:BackupGenerations.NamesThatDoNotFitAreFoundBeforeAnythingIsWritten
7|A dangling symbolic link, a loop of links at `-o`|The dangling link's file is created through it; a loop is refused|fileio/fileio_tests:AtomicFileWriter.DanglingLinkCreatesTheFileItNames:FileIdentity.LoopsAndMissingFoldersFailWithAReason pipeline/pipeline_cli_safety_tests:Safety.LongNamesLinksAndDeepFolders
8|SIGINT, SIGTERM, SIGHUP or SIGKILL during a build|Nothing left behind (an unnamed temporary file); the track is old or new, whole|pipeline/pipeline_cli_safety_tests:Safety.InterruptedBuildsLeaveNothingBehind
8|The same on a filesystem without unnamed temporary files|The short named temporary file is removed by SIGINT, SIGTERM and SIGHUP; other processes' files stay|fileio/fileio_tests:AtomicFileWriter.SignalsRemoveANamedTemporaryFile:AtomicFileWriter.AbandonedWriteRemovesItsTemporaryFile
9|A million-node cross-section at Extreme detail|Refused from the counts before sweeping, in milliseconds and little memory|pipeline/pipeline_cli_safety_tests:Safety.HugeInputsAreCheapToRefuseOrToKeep tunnel/tunnel_build_check_tests:LeastMeshFileBytes.*
9|A 2 GiB file of zeros as a track or shape; a track padded with zeros to 2 GiB|Refused from the first bytes; the padded track read as far as it goes and its backup kept sparse|robustness/robustness_hostile_files:HostileFiles.* pipeline/pipeline_cli_safety_tests:Safety.HugeInputsAreCheapToRefuseOrToKeep fileio/fileio_tests:AtomicFileWriter.CopyOfASparseFileStaysSparse
10|`info` of a track with 100 000 scenery objects|Linear: see the benchmark `Info/objects` below|cli/cli_tests:CliTest.InfoSummarisesEverySample
11|Escape sequences, C1 controls and bytes that are no UTF-8 in paths and texts|Escaped on standard output and in every error|cli/cli_tests:CliTest.NothingPrintedCanCommandTheTerminal cli/cli_terminal_text_tests:TerminalSafe.*:EscapeControls.*
–|A failure at every step (create, each write, flush, rename) of every writer, alone and in a whole build|Reported; the file it would replace is byte for byte as it was; nothing left|fileio/fileio_tests:EveryStep/AtomicWriteFault.* robustness/robustness_write_faults:AllWriters/WriterFaults.*:BuildWriteFaults.* tunnel/tunnel_build_tests:Build.*Fault*
–|A full disk; a writer killed at random moments|Reported, or old or new content whole|robustness/robustness_write_faults:WriterOnTheSystem.*
b1|`preview -o` at the track, its backup, the shape, the texture, or a link to one|Refused before anything is written; only a new file or a PNG is replaced, atomically|pipeline/pipeline_cli_guard_tests:Guard.PreviewReplacesOnlyAPicture:Roles.*
b2|An `--also` file that cannot be written|Written in full with the `.3ds` before any file is put in place: a failure there leaves every file as it was, the `.3ds` too; one while the files are put in place leaves the track as it was with its backups and flags, and the files written are listed in the plain report and in `--json`|pipeline/pipeline_cli_guard_tests:Guard.AFailedOtherFormatLeavesEveryFileAsItWas tunnel/tunnel_build_request_tests:Request.*
b3|Restores from a full list of backups (`restore 2`, `restore 0`, `restore`)|Every version stays, each once: a held version becomes the newest copy, and with every number taken the restored copy itself is moved into place|fileio/fileio_tests:RestoreGeneration.* pipeline/pipeline_cli_guard_tests:Guard.RestoresLoseNoVersion
b4|The texture's copy at a backup, another format's file, or the texture's own source; an output over the texture|Refused before any write, naming both files|pipeline/pipeline_cli_guard_tests:Roles.* tunnel/tunnel_build_request_tests:Request.RefusalsComeBeforeAnyWrite
b5|Output and texture names with one of `< > : " ? *` or a vertical bar, a control character (a newline into the `.mtl`), a trailing dot or space, a Windows device name|Refused before any write, on every system, saying what is wrong with the name|fileio/fileio_tests:PortableFileName.* pipeline/pipeline_cli_guard_tests:Guard.NamesWindowsCannotHoldAreRefused
b6|A texture that is text, a truncated PNG, a 20000 × 20000 picture|Refused by `build` and `preview` before any write, with the reason; at most 16384 pixels a side and 256 MiB decoded|picture/picture_tests:InspectPicture.* pipeline/pipeline_cli_guard_tests:Guard.TexturesAreLookedAtBeforeTheFirstWrite
b7|SIGKILL between giving the new track its name and renaming it|The hidden file (`.ostravel-PID-XXXXXX`, held by its process while it lives) is removed by the next run in that folder, which says so; on Windows too|fileio/fileio_tests:LeftOverTemporaries.* pipeline/pipeline_cli_guard_tests:Guard.AKilledBuildLeavesNothingTheNextRunDoesNotRemove
b8|A track given as a symbolic link, or with a second name (hard link)|Its backups and lock are the real file's, where `backups` and `restore` look; a track of two names is refused|fileio/fileio_tests:RealFilePath.* pipeline/pipeline_cli_guard_tests:Guard.BackupsFollowTheFileBehindALink
b9|A folder, FIFO, link or second name of a file in the chain of backups|Refused before any write, naming it; a rotation never moves nor drops it|fileio/fileio_tests:BackupGenerations.OnlyTheFilesOwnCopiesAreMoved pipeline/pipeline_cli_guard_tests:Guard.TheChainHoldsOnlyTheTracksOwnCopies
b10|An output over a file of another kind (`-o other.kvtrack`, a picture, a shape)|Refused, saying what the file is; a file of its own kind is replaced; a saved shape keeps its previous version|pipeline/pipeline_cli_guard_tests:Guard.AnOutputReplacesOnlyAFileOfItsKind tunnel/tunnel_build_request_tests:FileKinds.*:ShapeSave.*
b11|`-o "a.3ds:evil"`, `--track-out "t.kvtrack:x"`; a track given as `TT.KVTRACK` on Windows|Refused (no alternate data streams); the track and its backups keep their own spelling|fileio/fileio_tests:PortableFileName.*:RealFilePath.*
b12|Twenty builds of one track at once|All built; the oldest copy is the track from before the first of them|fileio/fileio_tests:BackupGenerations.APinnedOldestCopyOutlivesAnyRunOfReplacements pipeline/pipeline_cli_guard_tests:Guard.MoreBuildsThanTheBoundKeepTheOriginal
b10|Make's save dialog given as the `.3ds` the track, a link to it, its backup, the shape open in the editor, a texture or another `.kvts`|Refused before the build with what the file behind the link is ("… is a track file"), no Yes offered; every file as it was, the track's list of scenery too|qt:ui/ui_test_make_files ctest:make_guards_ostravel
b10|The `.glb`, `.gltf`, `.obj` and `.mtl` of the file type chosen, a glTF's converted picture and the texture copies over files that are there|One question before any is replaced, naming every real file and its kind (the texture copies as "Replace Texture?"); No writes nothing; over a file of another kind (an `.obj` linked to the track) refused with what it is|qt:ui/ui_test_make_files ctest:make_guards_ostravel
b10|The shape editor's Save and Save As over a track, a track's backup, a `.3ds`, a picture or a link to a track; Save As over another shape|Refused with what the file is; a shape is replaced only after the program's own question, under its lock, its previous version kept as `NAME.kvts.bak`|qt:ui/ui_test_shape_save ctest:make_guards_ostravel
b5|An output or texture name Windows cannot hold in the desktop program; a texture that is no longer a picture|Refused before the first write, in the program's words (and language) with the reason as the detail; a texture before a file is asked for|qt:ui/ui_test_make_files
c|Cancel pressed before the first object, in the middle of the sweep, once the `.3ds` is sealed; the settings dialog closed while its build runs|The build, on a worker thread while the windows go on, stops between objects and files: every file byte for byte as it was, no message; the dialog stays for another try, or closes once the build has stopped|qt:ui/ui_test_make_files tunnel/tunnel_build_request_tests:Request.ACancelBeforeTheRenamesLeavesEveryFileAsItWas:Request.AFailureBeforeTheRenamesLeavesEveryFileAsItWas
c|`--track-out` or `rewrite OUT` a link to a file without the `.kvtrack` extension|The file behind the link is written, the one the checks looked at (a second file `NAME.kvtrack` was written beside it)|pipeline/pipeline_cli_guard_tests:Guard.ATrackWrittenThroughALinkIsTheFileBehindIt tunnel/tunnel_build_request_tests:Request.ATrackWrittenThroughALinkIsTheFileBehindIt
ROWS

python3 - "$build" "$work" "$doc" <<'PY'
import json, os, subprocess, sys, re
build, work, doc = sys.argv[1:4]
rows = []
for line in open(os.path.join(work, "rows.txt"), encoding="utf-8"):
    line = line.rstrip("\n")
    if not line:
        continue
    item, fault, outcome, tests = line.split("|")
    rows.append((item, fault, outcome, tests.split()))

# Each binary once, with every filter its rows name.
filters = {}
for _, _, _, tests in rows:
    for t in tests:
        if t.startswith("qt:") or t.startswith("ctest:"):
            filters.setdefault(t, None)
        else:
            binary, pattern = t.split(":", 1)
            filters.setdefault(binary, []).append(pattern)
results = {}  # binary -> {test name: "passed" | "FAILED" | "skipped"}, or qt:binary -> result
for binary, patterns in filters.items():
    if binary.startswith("ctest:"):
        ran = subprocess.run(["ctest", "--test-dir", build, "-R", "^" + binary[6:] + "$"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        skipped = "Skipped" in ran.stdout
        results[binary] = "skipped" if skipped else "passed" if ran.returncode == 0 else "FAILED"
        continue
    if binary.startswith("qt:"):
        path = os.path.join(build, "tests", binary[3:])
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        ran = subprocess.run([path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results[binary] = "passed" if ran.returncode == 0 else "FAILED"
        continue
    path = os.path.join(build, "tests", binary)
    out = os.path.join(work, binary.replace("/", "_") + ".json")
    subprocess.run([path, "--gtest_filter=" + ":".join(patterns), "--gtest_output=json:" + out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    found = {}
    if os.path.exists(out):
        for suite in json.load(open(out)).get("testsuites", []):
            for test in suite.get("testsuite", []):
                name = suite["name"] + "." + test["name"]
                if test.get("result") == "SKIPPED":
                    found[name] = "skipped"
                else:
                    found[name] = "FAILED" if test.get("failures") else "passed"
    results[binary] = found

def matches(pattern, name):
    return re.fullmatch(re.escape(pattern).replace(r"\*", ".*"), name) is not None

table = ["| # | Fault or attack | What happens now | Tests | Result |", "|---|---|---|---|---|"]
failed = 0
for item, fault, outcome, tests in rows:
    names, verdicts = [], []
    for t in tests:
        if t.startswith("qt:") or t.startswith("ctest:"):
            names.append("`" + os.path.basename(t.split(":", 1)[1]) + "`")
            verdicts.append(results[t])
            continue
        binary, pattern = t.split(":", 1)
        for p in pattern.split(":"):
            hit = [v for n, v in results[binary].items() if matches(p, n)]
            names.append("`" + p + "`")
            verdicts.extend(hit if hit else ["not run"])
    verdict = "FAILED" if any(v in ("FAILED", "not run") for v in verdicts) else "passed"
    if all(v == "skipped" for v in verdicts):
        verdict = "skipped"
    failed += verdict == "FAILED"
    table.append("| %s | %s | %s | %s | %s |" % (item, fault, outcome, ", ".join(names), verdict))

# The safety benchmark's figures, where it is built.
bench = os.path.join(build, "bench", "ostravel-bench-safety")
if os.access(bench, os.X_OK):
    out = os.path.join(work, "bench.json")
    subprocess.run([bench, "--benchmark_min_time=0.2", "--benchmark_format=json", "--benchmark_out=" + out,
                    "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.exists(out):
        table += ["", "| Benchmark (`ostravel-bench-safety`) | Time |", "|---|---|"]
        for b in json.load(open(out)).get("benchmarks", []):
            table.append("| `%s` | %.3g %s |" % (b["name"], b["real_time"], b["time_unit"]))

start, end = "<!-- reliability table: made by tools/reliability-report.sh -->", "<!-- end of reliability table -->"
text = open(doc, encoding="utf-8").read()
before, rest = text.split(start, 1)
_, after = rest.split(end, 1)
open(doc, "w", encoding="utf-8").write(before + start + "\n" + "\n".join(table) + "\n" + end + after)
print("reliability: %d rows, %d failed; written to %s" % (len(rows), failed, doc))
sys.exit(1 if failed else 0)
PY
