// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/BuildMessages.h"

#include <QFileInfo>
#include <QLocale>

#include "tunnel/BuildChecks.h"
#include "tunnel/BuildRequest.h"
#include "ui/dialogs/FileWords.h"

namespace ostravel {

namespace {

// The length is passed along, so a zero byte inside the text does not cut it short.
QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// Only the last part of the path is kept: "tracks/a/loop.txt" gives "loop.txt".
QString FileName(const std::string& path) { return QFileInfo(FromStd(path)).fileName(); }
// A count with its noun: one form for one, the other for every other number
// (the languages the program speaks have these two), the number grouped as
// the user's language writes it.
QString Counted(std::int64_t count, const QString& one, const QString& many) {
    // Zero takes the plural form too. In US English, 12345 is put in as "12,345".
    return (count == 1 ? one : many).arg(QLocale().toString(static_cast<qlonglong>(count)));
}

}  // namespace

QString BuildMessages::NoTunnels() { return tr("Track does not have any tunnels!"); }
QString BuildMessages::NoticeTitle() { return tr("Notice!"); }
QString BuildMessages::ErrorTitle() { return tr("Error!"); }

// Describes the track with the flags its own model holds; the other overload takes a selection
// from the caller, which may differ from the model's.
QString BuildMessages::TrackLine(const AppState& state) { return TrackLine(state, TunnelFlagsOf(state.trackModel)); }

// The most basic state is answered first: no track, then no tunnels, then the counts. The name and
// both counts are filled in by one arg call, so a file name that itself contains "%2" is not taken
// for a place to fill.
QString BuildMessages::TrackLine(const AppState& state, const SegmentSelection& tunnelFlags) {
    if (!state.trackLoaded) return tr("No track is loaded.");
    const QString name = FileName(state.currentTrackPath);
    const TunnelRuns counts = CountTunnelledSegments(state.trackModel, tunnelFlags);
    if (counts.segments == 0) return tr("%1: no tunnelled segments").arg(name);
    // "%1 in %2": the segments, the runs.
    QString line = tr("%1: %2 in %3")
                       .arg(name,
                            Counted(counts.segments, tr("%1 tunnelled segment"), tr("%1 tunnelled segments")),
                            Counted(counts.runs, tr("%1 run"), tr("%1 runs")));
    // This is reached only with at least one tunnelled segment; a track without any has already
    // returned its shorter line.
    if (!state.trackTraced) line += tr(" (the track cannot be traced)");
    return line;
}

QString BuildMessages::FormatTitle(SceneFormat format) {
    switch (format) {
        case SceneFormat::GltfBinary: return tr("glTF binary");
        case SceneFormat::GltfText: return tr("glTF");
        case SceneFormat::Obj: return tr("OBJ");
    }
    // The switch has no default, which lets a compiler warn when a format is added without a
    // title; a value outside the enum gives an empty text.
    return {};
}

// Puts the report together in blocks: the mesh with its counts, one line for each copied texture,
// then the track and, if one was made, its backup.
QString BuildMessages::Built(const BuildReport& report) {
    QString text = tr("The tunnel was built.") + QStringLiteral("\n\n") +
                   tr("3DS object: %1").arg(FromStd(report.meshPath)) + QLatin1Char('\n');
    text += Counted(report.objects, tr("%1 object"), tr("%1 objects")) + QStringLiteral(", ") +
            Counted(report.faces, tr("%1 face"), tr("%1 faces"));
    const QFileInfo mesh(FromStd(report.meshPath));
    // The size is asked of the disk at this moment, and is left out if the file is no longer
    // there.
    if (mesh.exists()) text += QStringLiteral(", ") + Counted(mesh.size(), tr("%1 byte"), tr("%1 bytes"));
    // Each pair holds the source first and the copy second, while the sentence names the copy
    // first.
    for (const auto& [from, to] : report.texturesCopied)
        text += QLatin1Char('\n') + tr("Texture: %1, copied beside it from %2").arg(FromStd(to), FromStd(from));
    text += QStringLiteral("\n\n") + tr("Track: %1").arg(FromStd(report.trackPath));
    if (!report.backupPath.empty())
        text += QLatin1Char('\n') + tr("The track as it was: %1").arg(FromStd(report.backupPath));
    return text;
}

// Turns the outcome of a build into one message. The cases that return have said everything; those
// that break go on to the common end, which adds the path of a 3DS object already written and the
// build's own words. A failed track write with both thus gives three paragraphs: what failed, what
// is on the disk, and why.
BuildMessages::Message BuildMessages::AfterMake(const MakeResult& result, const std::optional<SceneFormat>& otherFormat,
                                                const std::string& otherPath) {
    using Icon = DialogLayer::MessageIcon;
    const BuildReport& report = result.report;
    Message m;
    // The title and icon follow whether the build spoke of an error, and the cases below keep
    // them, except for a finished build.
    m.title = result.saidError ? ErrorTitle() : NoticeTitle();
    m.icon = result.saidError ? Icon::Exclamation : Icon::Information;
    switch (report.outcome) {
        case BuildOutcome::Built:
            m.text = Built(report);
            // A finished build is told as a notice even if an error was said on the way.
            m.title = NoticeTitle();
            m.icon = Icon::Information;
            if (otherFormat)
                m.text += QStringLiteral("\n\n") + tr("%1: %2").arg(FormatTitle(*otherFormat), FromStd(otherPath));
            return m;
        // The build's notices, said in the program's own words alone.
        case BuildOutcome::NoTunnels: m.text = NoTunnels(); return m;
        case BuildOutcome::NothingToSweep:
            m.text = tr("The tunnel shape has no nodes: there is nothing to sweep.");
            return m;
        // The user stopped it and every file is as it was: nothing to say.
        case BuildOutcome::Cancelled: m.shown = false; return m;
        case BuildOutcome::Untraceable: m.text = tr("The tunnel cannot be built: the track cannot be traced."); break;
        case BuildOutcome::Refused: m.text = tr("The tunnel cannot be built; nothing was written."); break;
        case BuildOutcome::MeshWriteFailed: m.text = tr("The 3DS object could not be written."); break;
        case BuildOutcome::TrackWriteFailed:
            // The other format's file comes before the track: the track is
            // as it was.
            m.text = report.otherFileFailed && otherFormat
                         ? tr("The %1 file could not be written: %2").arg(FormatTitle(*otherFormat), FromStd(otherPath)) +
                               QStringLiteral("\n") + tr("The track was not changed.")
                         : tr("The track could not be written.");
            break;
        case BuildOutcome::TrackBusy:
            m.text = tr("Another Ostravel process kept the track busy for too long; nothing was written.");
            break;
        case BuildOutcome::NotLoaded:
            m.text = tr("The track could no longer be read; nothing was written.");
            // With nothing said by the build, there is no reason to pass on, so the message is not
            // shown.
            m.shown = !result.said.empty();
            break;
    }
    // A build can fail after its mesh is on the disk, and the user should know that this file is
    // there although the track failed.
    if (!report.meshPath.empty())
        m.text += QStringLiteral("\n\n") + tr("The 3DS object was written: %1").arg(FromStd(report.meshPath));
    // Why, in the build's own words: the files it names and what stood in
    // the way are what the user acts on, so they are shown, not folded away.
    if (!result.said.empty()) m.text += QStringLiteral("\n\n") + FromStd(result.said);
    m.detail.clear();
    return m;
}

// The build names its stages by fixed strings, which are matched here to translated ones. A stage
// not known here is shown under the name it came with, so progress is never blank for it.
QString BuildMessages::Stage(const std::string& stage) {
    if (stage == kStageMesh) return tr("Building the tunnel mesh");
    if (stage == kStageMeshFile) return tr("Writing the 3DS file");
    if (stage == kStageTrackFile) return tr("Writing the track");
    if (stage == kStageOtherFormats) return tr("Writing the other formats");
    if (stage == kStageWaiting) return tr("Waiting for another Ostravel process to finish with the track");
    return FromStd(stage);
}

QString BuildMessages::CancelText() { return tr("Cancel"); }

QString BuildMessages::Cancelling() { return tr("Stopping the build; every file stays as it was..."); }

// The first sentence comes from FileWords without its full stop, which is added here before the
// advice.
QString BuildMessages::KindRefused(const std::string& path, const KindCheck& check) {
    return FileWords::IsKind(path, check) + QStringLiteral(". ") +
           tr("The build does not write over it; nothing was written. Choose another name.");
}

// Only the file name is quoted, since the name alone is the trouble; TextureRefused quotes the
// whole path, because there the file itself is.
QString BuildMessages::TextureNameRefused(const std::string& texture) {
    return tr("Windows cannot hold the name of the texture %1, and the tracks and their scenery are used on Windows. "
              "Nothing was written; choose a picture of another name.")
        .arg(QStringLiteral("\u201c%1\u201d").arg(FileName(texture)));
}

QString BuildMessages::TextureRefused(const std::string& texture) {
    return tr("The texture %1 is no picture the build can use (a PNG, JPEG or BMP file, whole and not too large). "
              "Nothing was written; choose another picture.")
        .arg(QStringLiteral("\u201c%1\u201d").arg(FromStd(texture)));
}

// A question is recognised by its title, here and in QuestionText, so both must test the same
// constant or a translated title would stand over an untranslated text.
QString BuildMessages::QuestionTitle(const std::string& title) {
    if (title == kReplaceTextureTitle) return tr("Replace Texture?");
    return FromStd(title);
}

// For the known question a translated sentence goes first and the build's own text follows it, so
// the details in that text are kept. Other questions pass through unchanged.
QString BuildMessages::QuestionText(const std::string& text, const std::string& title) {
    if (title == kReplaceTextureTitle)
        return tr("A different file of the texture's name is already in the 3DS file's folder. Replace it with the "
                  "chosen texture?") +
               QStringLiteral("\n\n") + FromStd(text);
    return FromStd(text);
}

}  // namespace ostravel
