// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/BuildMessages.h"

#include <QFileInfo>
#include <QLocale>

#include "tunnel/BuildChecks.h"
#include "tunnel/LockedBuild.h"

namespace ostravel {

namespace {

QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString FileName(const std::string& path) { return QFileInfo(FromStd(path)).fileName(); }
// A count with its noun: one form for one, the other for every other number
// (the languages the program speaks have these two), the number grouped as
// the user's language writes it.
QString Counted(std::int64_t count, const QString& one, const QString& many) {
    return (count == 1 ? one : many).arg(QLocale().toString(static_cast<qlonglong>(count)));
}

}  // namespace

QString BuildMessages::NoTunnels() { return tr("Track does not have any tunnels!"); }
QString BuildMessages::NoticeTitle() { return tr("Notice!"); }
QString BuildMessages::ErrorTitle() { return tr("Error!"); }

QString BuildMessages::TrackLine(const AppState& state) { return TrackLine(state, TunnelFlagsOf(state.trackModel)); }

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
    if (!state.trackTraced) line += tr(" (the track cannot be traced)");
    return line;
}

QString BuildMessages::FormatTitle(SceneFormat format) {
    switch (format) {
        case SceneFormat::GltfBinary: return tr("glTF binary");
        case SceneFormat::GltfText: return tr("glTF");
        case SceneFormat::Obj: return tr("OBJ");
    }
    return {};
}

QString BuildMessages::Built(const BuildReport& report) {
    QString text = tr("The tunnel was built.") + QStringLiteral("\n\n") +
                   tr("3DS object: %1").arg(FromStd(report.meshPath)) + QLatin1Char('\n');
    text += Counted(report.objects, tr("%1 object"), tr("%1 objects")) + QStringLiteral(", ") +
            Counted(report.faces, tr("%1 face"), tr("%1 faces"));
    const QFileInfo mesh(FromStd(report.meshPath));
    if (mesh.exists()) text += QStringLiteral(", ") + Counted(mesh.size(), tr("%1 byte"), tr("%1 bytes"));
    for (const auto& [from, to] : report.texturesCopied)
        text += QLatin1Char('\n') + tr("Texture: %1, copied beside it from %2").arg(FromStd(to), FromStd(from));
    text += QStringLiteral("\n\n") + tr("Track: %1").arg(FromStd(report.trackPath));
    if (!report.backupPath.empty())
        text += QLatin1Char('\n') + tr("The track as it was: %1").arg(FromStd(report.backupPath));
    return text;
}

BuildMessages::Message BuildMessages::AfterMake(const MakeResult& result, const std::optional<SceneFormat>& otherFormat,
                                                const std::string& otherPath) {
    using Icon = DialogLayer::MessageIcon;
    const BuildReport& report = result.report;
    Message m;
    m.title = result.saidError ? ErrorTitle() : NoticeTitle();
    m.icon = result.saidError ? Icon::Exclamation : Icon::Information;
    switch (report.outcome) {
        case BuildOutcome::Built:
            m.text = Built(report);
            m.title = NoticeTitle();
            m.icon = Icon::Information;
            if (otherFormat) {
                const QString title = FormatTitle(*otherFormat);
                if (!result.otherWritten) {
                    // The .3ds and the track are written; one box says so and
                    // why the other file is not.
                    m.text += QStringLiteral("\n\n") +
                              tr("The %1 file could not be written: %2").arg(title, FromStd(otherPath));
                    m.title = ErrorTitle();
                    m.icon = Icon::Exclamation;
                    m.detail = result.otherWritten.reason;
                } else {
                    m.text += QStringLiteral("\n\n") + tr("%1: %2").arg(title, FromStd(otherPath));
                }
            }
            return m;
        // The build's notices, said in the program's own words alone.
        case BuildOutcome::NoTunnels: m.text = NoTunnels(); return m;
        case BuildOutcome::NothingToSweep:
            m.text = tr("The tunnel shape has no nodes: there is nothing to sweep.");
            return m;
        case BuildOutcome::Untraceable: m.text = tr("The tunnel cannot be built: the track cannot be traced."); break;
        case BuildOutcome::Refused: m.text = tr("The tunnel cannot be built; nothing was written."); break;
        case BuildOutcome::MeshWriteFailed: m.text = tr("The 3DS object could not be written."); break;
        case BuildOutcome::TrackWriteFailed: m.text = tr("The track could not be written."); break;
        case BuildOutcome::TrackBusy:
            m.text = tr("Another Ostravel process kept the track busy for too long; nothing was written.");
            break;
        case BuildOutcome::NotLoaded:
            m.text = tr("The track could no longer be read; nothing was written.");
            m.shown = !result.said.empty();
            break;
    }
    if (!report.meshPath.empty())
        m.text += QStringLiteral("\n\n") + tr("The 3DS object was written: %1").arg(FromStd(report.meshPath));
    // Why, in the build's own words: the files it names and what stood in
    // the way are what the user acts on, so they are shown, not folded away.
    if (!result.said.empty()) m.text += QStringLiteral("\n\n") + FromStd(result.said);
    m.detail.clear();
    return m;
}

QString BuildMessages::Stage(const std::string& stage) {
    if (stage == kStageMesh) return tr("Building the tunnel mesh");
    if (stage == kStageMeshFile) return tr("Writing the 3DS file");
    if (stage == kStageTrackFile) return tr("Writing the track");
    if (stage == kStageWaiting) return tr("Waiting for another Ostravel process to finish with the track");
    return FromStd(stage);
}

QString BuildMessages::QuestionTitle(const std::string& title) {
    if (title == kReplaceTextureTitle) return tr("Replace Texture?");
    return FromStd(title);
}

QString BuildMessages::QuestionText(const std::string& text, const std::string& title) {
    if (title == kReplaceTextureTitle)
        return tr("A different file of the texture's name is already in the 3DS file's folder. Replace it with the "
                  "chosen texture?") +
               QStringLiteral("\n\n") + FromStd(text);
    return FromStd(text);
}

}  // namespace ostravel
