#pragma once

#include <string>
#include <vector>

namespace ostravel {

// programFolder + name, with a "/" (on Windows "\\") between them unless the
// folder ends with a separator:
// the folders below the program's own (tracks, elements, objects) that the
// file dialogs start in.
inline std::string ProgramFolderPlus(const std::string& programFolder, const std::string& name) {
#ifdef _WIN32
    // Joined as Windows writes paths, which is how the user sees them.
    if (!programFolder.empty() && (programFolder.back() == '\\' || programFolder.back() == '/'))
        return programFolder + name;
    return programFolder + "\\" + name;
#else
    if (!programFolder.empty() && programFolder.back() == '/') return programFolder + name;
    return programFolder + "/" + name;
#endif
}

// The places from which the program folder is chosen, as UTF-8 paths.
struct ProgramFolderPlaces {
    // The folder of the running executable.
    std::string executableFolder;
    // The user's own data folder for the program (~/.local/share/ostravel);
    // empty when the system names none.
    std::string dataFolder;
    // The installed samples: its tracks/ and elements/ are copied into a
    // data folder's new tracks/ and elements/.
    std::string samplesFolder;
};

struct ProgramFolderChoice {
    // The folder whose tracks/, elements/ and objects/ the file dialogs
    // start in.
    std::string folder;
    // What could not be made or copied, one sentence each; the program runs
    // on regardless.
    std::vector<std::string> problems;
};

// The executable's folder when it holds tracks/, elements/ or objects/ and
// can be written (a build tree, a copy unpacked where the user may write).
// Otherwise (an installed program, in /usr/bin) the user's data folder:
// tracks/, elements/ and objects/ are made there where missing, and a
// tracks/ or elements/ made now is given the samples' files. A file already
// there is never replaced, and a folder that exists is left as it is, so
// samples the user has deleted stay deleted. When the data folder cannot be
// made the executable's folder is used after all.
ProgramFolderChoice ChooseProgramFolder(const ProgramFolderPlaces& places);

}  // namespace ostravel
