#pragma once

// Hand-made meshes for the preview's shading and texture tests: a roof of
// two slopes meeting at a ridge, and a square facing +z with mapping
// coordinates over it, each in a scene of its own.

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mesh/MeshScene.h"
#include "preview/PreviewScene.h"
#include "textures/PreviewTextures.h"

namespace ostravel::testing {

// A grey material; a texture map when textureMap is not empty.
inline MeshMaterial GreyMaterial(const std::string& textureMap = {}) {
    MeshMaterial material;
    material.name = "Wall";
    material.ambient = {80, 80, 80};
    material.diffuse = {160, 160, 160};
    material.specular = {0, 0, 0};
    material.textureMap = textureMap;
    return material;
}

// A roof along z from 0 to -2: the left slope from the eave at x = -1,
// y = 0 up to the ridge at x = 0, y = 1, the right slope down to x = 1.
// Both triangles of a slope face up and out; the ridge's two vertices are
// shared by both slopes. leftGroup and rightGroup are the slopes' smoothing
// groups.
inline MeshObject Roof(std::uint32_t leftGroup, std::uint32_t rightGroup) {
    MeshObject roof;
    roof.name = "Roof";
    roof.vertices = {{0, 1, 0}, {0, 1, -2}, {-1, 0, 0}, {-1, 0, -2}, {1, 0, 0}, {1, 0, -2}};
    roof.faces = {{2, 0, 1}, {2, 1, 3}, {4, 1, 0}, {4, 5, 1}};
    roof.smoothingGroups = {leftGroup, leftGroup, rightGroup, rightGroup};
    return roof;
}

// The square x, y in -1..1 at z = 0, facing +z, with the mapping
// coordinates (0, 0) at its bottom left and (1, 1) at its top right.
inline MeshObject MappedSquare() {
    MeshObject square;
    square.name = "Square";
    square.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    square.mapCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    square.hasMapping = true;
    square.faces = {{0, 1, 2}, {0, 2, 3}};
    square.smoothingGroups = {0, 0};
    return square;
}

inline MeshScene SceneOf(MeshObject object, MeshMaterial material = GreyMaterial()) {
    MeshScene mesh;
    mesh.materials.push_back(std::move(material));
    mesh.objects.push_back(std::move(object));
    return mesh;
}

inline PreviewScene PreviewOf(MeshObject object, MeshMaterial material = GreyMaterial(),
                              const std::vector<std::string>& texturePaths = {}) {
    return MakePreviewScene(SceneOf(std::move(object), std::move(material)), {}, TrackModel{}, texturePaths,
                            ReadPreviewPicture);
}

// A picture of four quarters: red at the top left, green at the top right,
// blue at the bottom left and yellow at the bottom right.
inline QImage Quarters(int side = 8) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            image.setPixelColor(x, y, bottom ? (right ? QColor(255, 255, 0) : QColor(0, 0, 255))
                                             : (right ? QColor(0, 255, 0) : QColor(255, 0, 0)));
        }
    return image;
}

}  // namespace ostravel::testing
