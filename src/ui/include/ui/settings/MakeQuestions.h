// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What "Make" looks at and asks once its .3ds is chosen, before the build
// starts: every file the build will write (the .3ds, the files of the other
// format chosen by the file type, the texture copies beside the .3ds), named
// as they are behind any link.

#include <string>
#include <vector>

#include "tunnel/BuildChecks.h"
#include "tunnel/FileKinds.h"
#include "tunnel/OutputGuard.h"
#include "ui/dialogs/DialogLayer.h"
#include "ui/settings/DesktopBuild.h"

class QWidget;

namespace ostravel {

// A file the build will write, and what it may replace.
struct MakeOutput {
    std::string path;
    ReplaceableKinds replaces;
    bool textureCopy = false;
};

// The files the build of request will write, the .3ds first, and the
// texture copies among them that would replace a different picture.
std::vector<MakeOutput> OutputsOfMake(const BuildRequest& request, std::vector<TextureCopy>& replacingCopies);

// The checks and questions, through dialogs over owner; true when the build
// may start. Refused, with a message and nothing written: a name Windows
// cannot hold, and a file there that is of another kind than the output
// (a track, the shape, a texture, a .kvts, a link to any of them). Asked,
// in one question naming the real files and their kinds: whether the
// existing files of the outputs' own kinds are to be replaced (No: nothing
// is built); then "Replace Texture?" for a texture copy that would replace a
// different picture, whose answer goes into request.
bool AskBeforeMake(MakeRequest& request, DialogLayer& dialogs, QWidget* owner);

// Whether the textures of the settings can be used: names Windows can hold,
// pictures a build can read (CheckTexturePictures); refused with a message
// through dialogs otherwise.
bool TexturesUsable(const TunnelSettings& settings, DialogLayer& dialogs, QWidget* owner);

}  // namespace ostravel
