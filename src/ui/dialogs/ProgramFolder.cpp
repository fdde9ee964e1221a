#include "ui/dialogs/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>

namespace ostravel {

namespace {

constexpr const char* kFolders[] = {"tracks", "elements", "textures", "objects"};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

bool HoldsProgramFolders(const QDir& folder) {
    for (const char* name : kFolders) {
        if (QFileInfo(folder.filePath(name)).isDir()) return true;
    }
    return false;
}

// Copies every regular file of from into to, leaving alone any name that is
// there already. QFile::copy writes a temporary file beside the target and
// renames it into place without replacing, so a file that appears meanwhile
// is not overwritten either, and no half-copied sample is left under its name.
void CopySamples(const QDir& from, const QDir& to, std::vector<std::string>& problems) {
    const QFileInfoList files = from.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString target = to.filePath(file.fileName());
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        QFile source(file.filePath());
        if (!source.copy(target)) {
            problems.push_back("cannot copy the sample " + ToUtf8(file.filePath()) + " to " + ToUtf8(target) +
                               ": " + ToUtf8(source.errorString()));
        }
    }
}

}  // namespace

ProgramFolderChoice ChooseProgramFolder(const ProgramFolderPlaces& places) {
    ProgramFolderChoice choice;
    const QDir executable(FromUtf8(places.executableFolder));
    choice.folder = places.executableFolder;
    if (HoldsProgramFolders(executable) && QFileInfo(executable.path()).isWritable()) return choice;

    if (places.dataFolder.empty()) {
        choice.problems.push_back("no folder for the user's data is known (is HOME set?); the file dialogs start in " +
                                  places.executableFolder);
        return choice;
    }
    const QDir data(FromUtf8(places.dataFolder));
    if (!data.mkpath(QStringLiteral("."))) {
        choice.problems.push_back("cannot make the folder " + places.dataFolder + "; the file dialogs start in " +
                                  places.executableFolder);
        return choice;
    }
    choice.folder = places.dataFolder;
    const QDir samples(FromUtf8(places.samplesFolder));
    for (const char* name : kFolders) {
        const QString path = data.filePath(name);
        if (QFileInfo(path).isDir()) continue;
        if (!data.mkdir(name)) {
            choice.problems.push_back("cannot make the folder " + ToUtf8(path));
            continue;
        }
        // objects/ holds what the user builds; it starts empty.
        const QDir sampleFolder(samples.filePath(name));
        if (std::strcmp(name, "objects") != 0 && !places.samplesFolder.empty() && sampleFolder.exists()) {
            CopySamples(sampleFolder, QDir(path), choice.problems);
        }
    }
    return choice;
}

}  // namespace ostravel
