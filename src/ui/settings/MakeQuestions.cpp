// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/MakeQuestions.h"

#include "exportscene/SceneExport.h"
#include "fileio/FileNames.h"
#include "fileio/FilePath.h"
#include "ui/dialogs/FileWords.h"
#include "ui/settings/BuildMessages.h"

namespace ostravel {

namespace {

void Refuse(DialogLayer& dialogs, QWidget* owner, const QString& text, const std::string& detail) {
    dialogs.ShowMessage(text.toStdString(), BuildMessages::ErrorTitle().toStdString(),
                        DialogLayer::MessageIcon::Exclamation, owner, detail);
}

}  // namespace

// Lists the files a build would write: the mesh first, then those of each other format, then the
// texture copies. replacingCopies is emptied and refilled with just the copies that would replace
// a picture, which AskBeforeMake asks about one by one.
std::vector<MakeOutput> OutputsOfMake(const BuildRequest& request, std::vector<TextureCopy>& replacingCopies) {
    const TunnelSettings& settings = request.settings;
    std::vector<MakeOutput> outputs;
    outputs.push_back({settings.outputPath, MeshOutputKinds(), false});
    const TexturePaths textures = {settings.texturePath, settings.innerTexturePath};
    for (const OtherFormatFile& other : request.otherFormats) {
        // One scene file can stand for several files on disk, and each gets its own entry so that
        // it is checked and asked about by name.
        for (const std::string& file : FilesOfSceneFile(other.path, other.format, textures))
            outputs.push_back({file, SceneOutputKinds(file), false});
    }
    replacingCopies.clear();
    std::vector<TextureCopy> copies;
    // A texture that cannot be planned is refused by the build, which says why.
    if (BuildMapsTextures(settings) && PlanTextureCopies(settings, settings.outputPath, copies).ok) {
        for (const TextureCopy& copy : copies) {
            outputs.push_back({copy.to, TextureCopyKinds(), true});
            if (copy.replaces) replacingCopies.push_back(copy);
        }
    }
    return outputs;
}

// Returns false when the make must not start: a name or a kind of file was refused, or the user
// said no to replacing files. True lets the build run, even after a no about a texture. The
// refusals come first, so nobody answers a question for a make that is then turned down.
bool AskBeforeMake(MakeRequest& request, DialogLayer& dialogs, QWidget* owner) {
    std::vector<TextureCopy> replacingCopies;
    const std::vector<MakeOutput> outputs = OutputsOfMake(request.build, replacingCopies);
    for (const MakeOutput& out : outputs) {
        if (Status portable = CheckPortableFileName(LastPathComponent(out.path)); !portable) {
            Refuse(dialogs, owner, FileWords::NameRefused(out.path), portable.reason);
            return false;
        }
    }
    std::vector<KindCheck> replaced;
    for (const MakeOutput& out : outputs) {
        // The skip below has to come before the test of check.ok, or these cases would be refused
        // here instead of by the build.
        const KindCheck check = CheckReplaceable(out.path, out.replaces);
        // What is no file or cannot be read the build refuses, saying why.
        if (check.found == FileKind::NotAFile || check.found == FileKind::Unreadable) continue;
        if (!check.ok) {
            Refuse(dialogs, owner, BuildMessages::KindRefused(out.path, check), check.reason);
            return false;
        }
        // A texture copy is asked about as a texture below.
        if (!out.textureCopy && !ReplaceFileQuestion(check, out.replaces).empty()) replaced.push_back(check);
    }
    if (!replaced.empty() &&
        !dialogs.AskYesNo(FileWords::ReplaceQuestion(replaced).toStdString(), FileWords::ReplaceTitle().toStdString(),
                          owner))
        return false;
    // The user's yes lets the copies replace the pictures there; a no is the
    // build's answer too, which then refuses and says so.
    for (const TextureCopy& copy : replacingCopies) {
        const bool yes = dialogs.AskYesNo(
            BuildMessages::QuestionText(ReplaceTextureQuestion(copy), kReplaceTextureTitle).toStdString(),
            BuildMessages::QuestionTitle(kReplaceTextureTitle).toStdString(), owner);
        // The answer is kept for the worker thread's feedback, which gives it when the build asks
        // under the same title, so the user isn't asked twice. The first no ends the asking: with
        // two copies and a no to the first, the second is never mentioned and overwriteTexture
        // stays as it was.
        request.textureAnswer = yes;
        if (!yes) return true;
    }
    // Reached only after a yes to every copy, which matters because this one flag covers them all.
    if (!replacingCopies.empty()) request.build.settings.overwriteTexture = true;
    return true;
}

// Checks the outer and the inner texture each in settings of its own, so that a refusal names the
// texture at fault. The first failure is shown and ends the check; an empty path is passed over.
bool TexturesUsable(const TunnelSettings& settings, DialogLayer& dialogs, QWidget* owner) {
    for (const std::string& texture : {OuterTexturePath(settings), InnerTexturePath(settings)}) {
        if (texture.empty()) continue;
        TunnelSettings one;
        one.texturePath = texture;
        if (Status usable = CheckTexturePictures(one); !usable) {
            // True when the file's name is the trouble rather than its picture, which picks the
            // wording of the message.
            const bool name = !CheckPortableFileName(TextureFileName(texture));
            Refuse(dialogs, owner,
                   name ? BuildMessages::TextureNameRefused(texture) : BuildMessages::TextureRefused(texture),
                   usable.reason);
            return false;
        }
    }
    return true;
}

}  // namespace ostravel
