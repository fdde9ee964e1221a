/*
 * Loads a file into memory, refusing one above maxBytes before any content is read; on failure out
 * is left empty.
 */
#include "fileio/WholeFile.h"

#include "fileio/InputFile.h"

namespace ostravel {

Status ReadWholeFile(std::vector<std::uint8_t>& out, const std::string& path, std::uint64_t maxBytes) {
    out.clear();
    InputFile file;
    if (Status opened = file.Open(path); !opened) return opened;
    if (file.size() > maxBytes) return Status::Failure("\"" + path + "\" is too large");
    return file.ReadStart(out, file.size());
}

}  // namespace ostravel
