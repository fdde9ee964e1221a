// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

#include "exportscene/SceneExport.h"
#include "tunnel/FileKinds.h"
#include "tunnel/TunnelBuilder.h"
#include "tunnel/TunnelSelection.h"
#include "ui/dialogs/DialogLayer.h"
#include "ui/main/AppState.h"
#include "ui/settings/DesktopBuild.h"

namespace ostravel {

// What the settings dialog says about its track and its builds, in the
// program's words (and so in the user's language); the build's own words
// stay the detail of a message.
class BuildMessages {
    Q_DECLARE_TR_FUNCTIONS(BuildMessages)

public:
    // The track line: the track and what it has to tunnel, for the track's
    // own flags or for the flags of this build.
    static QString TrackLine(const AppState& state);
    static QString TrackLine(const AppState& state, const SegmentSelection& tunnelFlags);

    // The message after a good build: the files written (the texture copied
    // among them) and what the mesh holds.
    static QString Built(const BuildReport& report);

    // What a user calls a format beside the .3ds: "glTF binary", "glTF", "OBJ".
    static QString FormatTitle(SceneFormat format);

    // The one message after a Make, for every outcome.
    struct Message {
        QString text;
        QString title;
        DialogLayer::MessageIcon icon = DialogLayer::MessageIcon::Information;
        std::string detail;
        bool shown = true;  // false: nothing to say
    };
    static Message AfterMake(const MakeResult& result, const std::optional<SceneFormat>& otherFormat,
                             const std::string& otherPath);

    // The notice of a track without tunnelled segments.
    static QString NoTunnels();
    static QString NoticeTitle();
    static QString ErrorTitle();

    // A stage of the build or a question it asks, as the progress dialog and
    // the question show it.
    static QString Stage(const std::string& stage);
    static QString QuestionText(const std::string& text, const std::string& title);
    static QString QuestionTitle(const std::string& title);
    // The progress dialog's button, and what it says once it was pressed.
    static QString CancelText();
    static QString Cancelling();

    // The refusals before a build: an output over a file of another kind
    // (check, of the file at path), a texture name Windows cannot hold, a
    // texture that is no picture the build can read.
    static QString KindRefused(const std::string& path, const KindCheck& check);
    static QString TextureNameRefused(const std::string& texture);
    static QString TextureRefused(const std::string& texture);
};

}  // namespace ostravel
