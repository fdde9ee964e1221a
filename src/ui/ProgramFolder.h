#pragma once

#include <string>

namespace ostravel {

// programFolder + name, with a "/" between them unless the folder ends so:
// the folders below the program's own (tracks, elements, objects) that the
// file dialogs start in.
inline std::string ProgramFolderPlus(const std::string& programFolder, const std::string& name) {
    if (!programFolder.empty() && programFolder.back() == '/') return programFolder + name;
    return programFolder + "/" + name;
}

}  // namespace ostravel
