#pragma once

// The mesh in another format beside the .3ds, as the save dialog of "Make"
// offers it: its file types are the .3ds alone (first, and chosen at first)
// and the .3ds with a glTF binary, a glTF or a Wavefront OBJ file of the
// same name beside it. The track names the .3ds whichever is chosen.

#include <optional>
#include <string>

#include "exportscene/SceneExport.h"

namespace ostravel {

// The save dialog's filter text (pairs of description and pattern), in the
// user's language.
std::string MeshSaveFilter();

// The other format the 1-based filter entry asks for, if any.
std::optional<SceneFormat> OtherFormatOfFilter(int filterIndex);

// The other file beside the .3ds at meshPath: the same name with the
// format's extension instead of .3ds.
std::string OtherFormatPath(const std::string& meshPath, SceneFormat format);

}  // namespace ostravel
