/*
 * Offers the save dialog's file types, turns the type picked there into an optional second scene
 * format, and derives that second file's path from the mesh path.
 */
#include "ui/settings/OtherFormats.h"

#include <cctype>

#include <QCoreApplication>


namespace ostravel {

// The first pair is the .3ds alone, as the dialog has always offered it.
std::string MeshSaveFilter() {
    // The order is bound to OtherFormatOfFilter, which counts these from 1: a new entry or a
    // changed order needs its cases changed too.
    static const char* const kTypes[] = {
        QT_TRANSLATE_NOOP("OtherFormats", "3DStudioMax Files (*.3ds)"),
        QT_TRANSLATE_NOOP("OtherFormats", "3DStudioMax Files, with a glTF binary file (.glb) beside (*.3ds)"),
        QT_TRANSLATE_NOOP("OtherFormats", "3DStudioMax Files, with a glTF file (.gltf) beside (*.3ds)"),
        QT_TRANSLATE_NOOP("OtherFormats", "3DStudioMax Files, with a Wavefront OBJ file (.obj, .mtl) beside (*.3ds)"),
    };
    std::string filter;
    for (const char* type : kTypes) {
        if (!filter.empty()) filter += "|";
        filter += QCoreApplication::translate("OtherFormats", type).toStdString() + "|*.3ds";
    }
    return filter;
}

std::optional<SceneFormat> OtherFormatOfFilter(int filterIndex) {
    switch (filterIndex) {
        case 2:
            return SceneFormat::GltfBinary;
        case 3:
            return SceneFormat::GltfText;
        case 4:
            return SceneFormat::Obj;
        // Filter 1, the mesh alone, ends here, as does an index outside the list.
        default:
            return std::nullopt;
    }
}

std::string OtherFormatPath(const std::string& meshPath, SceneFormat format) {
    std::string stem = meshPath;
    const std::size_t slash = meshPath.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    // Asks for at least one character before the ending, so a file named just ".3ds" keeps its
    // whole name as the stem.
    if (meshPath.size() >= name + 5) {
        std::string end = meshPath.substr(meshPath.size() - 4);
        // Lower case lets ".3DS" match too; the cast to unsigned char is needed because
        // std::tolower is undefined for negative values.
        for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (end == ".3ds") stem.resize(meshPath.size() - 4);
    }
    return stem + "." + SceneFormatName(format);
}

}  // namespace ostravel
