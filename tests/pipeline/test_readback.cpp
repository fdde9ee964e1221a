// Whole tunnel builds read back with Assimp's 3DS importer, which shares no
// code with the writer: meshes, faces, vertices and materials must be those
// that were built.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <filesystem>
#include <string>
#include <vector>

#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "support/BuildState.h"
#include "support/BuildFixtures.h"
#include "tunnel/OpenTrack.h"
#include "tunnel/SectionExtrusion.h"
#include "tunnel/TunnelBuilder.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;
using testing::RecordingFeedback;
using testing::TempDir;

// Checks the file Assimp read against the scene that was written.
void ExpectSceneRead(const aiScene* read, const MeshScene& scene) {
    // The checks that guard an index are ASSERTs: a count that differs ends this function before
    // the loops read past the shorter list. An ASSERT returns from here alone, so a caller with
    // more to index must look at HasFatalFailure afterwards. The pointer read must not be null.
    ASSERT_EQ(read->mNumMaterials, scene.materials.size());
    for (unsigned i = 0; i < read->mNumMaterials; ++i) {
        const MeshMaterial& m = scene.materials[i];
        aiString name;
        ASSERT_EQ(read->mMaterials[i]->Get(AI_MATKEY_NAME, name), aiReturn_SUCCESS);
        EXPECT_EQ(std::string(name.C_Str()), m.name);
        aiColor3D ambient, diffuse, specular;
        ASSERT_EQ(read->mMaterials[i]->Get(AI_MATKEY_COLOR_AMBIENT, ambient), aiReturn_SUCCESS);
        ASSERT_EQ(read->mMaterials[i]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), aiReturn_SUCCESS);
        ASSERT_EQ(read->mMaterials[i]->Get(AI_MATKEY_COLOR_SPECULAR, specular), aiReturn_SUCCESS);
        const auto expectColour = [&](const aiColor3D& got, Color24 want, const char* what) {
            // Assimp gives colours as floats from 0 to 1, while the scene holds bytes: 0x80 is 128
            // and must come back as 128 / 255, about 0.502.
            EXPECT_FLOAT_EQ(got.r, want.red / 255.0f) << m.name << " " << what;
            EXPECT_FLOAT_EQ(got.g, want.green / 255.0f) << m.name << " " << what;
            EXPECT_FLOAT_EQ(got.b, want.blue / 255.0f) << m.name << " " << what;
        };
        expectColour(ambient, m.ambient, "ambient");
        expectColour(diffuse, m.diffuse, "diffuse");
        expectColour(specular, m.specular, "specular");
        // Starts outside the range of an opacity, so a value left unset cannot pass. A
        // transparency of 40 percent must read as 0.6, and one of 100 as 0.
        float opacity = -1;
        ASSERT_EQ(read->mMaterials[i]->Get(AI_MATKEY_OPACITY, opacity), aiReturn_SUCCESS);
        EXPECT_FLOAT_EQ(opacity, 1.0f - m.transparency / 100.0f);
    }

    ASSERT_EQ(read->mNumMeshes, scene.objects.size());
    ASSERT_NE(read->mRootNode, nullptr);
    ASSERT_EQ(read->mRootNode->mNumChildren, scene.objects.size());
    for (unsigned i = 0; i < read->mNumMeshes; ++i) {
        const MeshObject& o = scene.objects[i];
        const aiMesh* mesh = read->mMeshes[i];
        ASSERT_EQ(mesh->mNumFaces, o.faces.size()) << o.name;
        EXPECT_EQ(mesh->mNumVertices, 3 * o.faces.size()) << o.name;  // Assimp un-shares corners
        EXPECT_EQ(mesh->mMaterialIndex, static_cast<unsigned>(o.materialIndex)) << o.name;
        // The corners of the first and the last face, in the file's axes (x, -z, y).
        for (unsigned f : {0u, mesh->mNumFaces - 1}) {
            // Corner k of our face is held against corner k of Assimp's, so a face written with
            // its corners in another order fails too, not just one with a wrong vertex.
            const std::int16_t corner[3] = {o.faces[f].a, o.faces[f].b, o.faces[f].c};
            for (int k = 0; k < 3; ++k) {
                const Vector3D& v = o.vertices[static_cast<std::size_t>(corner[k])];
                const aiVector3D& p = mesh->mVertices[mesh->mFaces[f].mIndices[k]];
                // The tolerance has a fixed part for coordinates near zero and a part that grows
                // with them, as a float's rounding does: at 500 it is 0.00001 + 0.0005 = 0.00051.
                EXPECT_NEAR(p.x, v.x, 1e-5 + 1e-6 * std::fabs(v.x)) << o.name;
                EXPECT_NEAR(p.y, -v.z, 1e-5 + 1e-6 * std::fabs(v.z)) << o.name;
                EXPECT_NEAR(p.z, v.y, 1e-5 + 1e-6 * std::fabs(v.y)) << o.name;
            }
        }
    }
}

// The faces a build must make, counted from the traced samples and the tunnel
// flags alone: per tunnelled segment two skins of 2 N (floor((n-1)/step)+1)
// faces, per run an entrance cap and, unless it reaches the last segment, an
// exit cap of 2 N faces; all doubled when double-sided.
std::int64_t ExpectedFaces(const std::vector<bool>& tunnel, const std::vector<SegmentPath>& paths, int nodes,
                           int step, bool doubleSided) {
    std::int64_t faces = 0;
    const std::size_t n = tunnel.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!tunnel[i]) continue;
        // A band starts at every step-th sample, and the last one may be shorter. With 20 samples,
        // step 4 and 12 nodes the bands start at samples 0, 4, 8, 12 and 16: 19 / 4 + 1 = 5 bands
        // of 24 faces, 120 for one skin and 240 for both.
        faces += 2 * (2LL * nodes * ((paths[i].sampleCount - 1) / step + 1));
        // Segment 0 opens a run whatever the last segment is, so a run is not carried over the end
        // of the lap. In the Runs case, segments 2 to 4, 9 to 10 and 15 of 16 give three entrances
        // and two exits: 5 caps of 24 faces, 120 in all.
        if (i == 0 || !tunnel[i - 1]) faces += 2LL * nodes;             // entrance
        if (i + 1 < n && !tunnel[i + 1]) faces += 2LL * nodes;          // exit
    }
    return doubleSided ? 2 * faces : faces;
}

std::vector<bool> TunnelFlags(const TrackModel& model) {
    std::vector<bool> flags;
    for (const TrackSegment& s : model.segments) flags.push_back(s.tunnel);
    return flags;
}

struct BuildCase {
    const char* name;
    int segments;
    // Indices of the tunnelled segments, each below segments.
    std::vector<int> tunnelled;
    int shapeNodes;
    // A position in the list of detail levels, not a step; MakeTunnelSettings turns it into the
    // detailStep that the face count uses.
    int detailPosition;
    bool doubleSided;
    int transparency;
};

class ReadBack : public ::testing::TestWithParam<BuildCase> {};

TEST_P(ReadBack, AssimpReadsWhatWasBuilt) {
    const BuildCase c = GetParam();
    TempDir dir;
    const std::string track = dir / "lap.kvtrack", mesh = dir / "cave.3ds";
    testing::WriteGeneratedTrack(track, c.segments, c.tunnelled, 40.0 * c.segments);
    testing::BuildState state;
    state.tunnelShape = generated::RoundShape(c.shapeNodes);
    ASSERT_TRUE(OpenTrackForBuild(state, track));
    // Copied before the build, so the expected count rests on the flags as opened, whatever the
    // build does to the state's model.
    const std::vector<bool> flags = TunnelFlags(state.trackModel);

    RecordingFeedback feedback;
    const TunnelSettings settings = MakeTunnelSettings(0x2080FF, c.detailPosition, c.transparency, 50, true, true,
                                                       true, c.doubleSided, mesh);
    // The build keeps no mesh; the same one made in memory is compared.
    MeshScene built;
    BuildTunnelMesh(built, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    const BuildReport report = BuildTunnel(state, state.tunnelShape, settings, feedback);
    ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;
    // ExpectedFaces does not look at the mesh, so this notices a wrong face count that the build
    // and the mesh in memory have in common, which comparing the two would miss.
    EXPECT_EQ(report.faces, ExpectedFaces(flags, state.segmentPaths, c.shapeNodes, settings.detailStep,
                                          c.doubleSided));

    Assimp::Importer importer;
    // Flags of 0 ask for no post-processing; joining vertices or reordering faces would break the
    // corner-by-corner comparison. The scene belongs to the importer, so read is valid no longer
    // than importer lives.
    const aiScene* read = importer.ReadFile(mesh, 0);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    ExpectSceneRead(read, built);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadBack,
                         ::testing::Values(BuildCase{"Runs", 16, {2, 3, 4, 9, 10, 15}, 12, 2, false, 0},
                                           BuildCase{"DoubleSidedExtreme", 8, {0, 1, 2, 3, 4, 5, 6, 7}, 48, 0,
                                                     true, 40},
                                           BuildCase{"PoorSingleSegment", 6, {3}, 64, 4, false, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The bundled sample tracks, each built with each bundled shape.

std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With an error code, a missing folder gives an empty range and not an exception, so the
    // caller gets an empty list and can skip the test.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == extension) out.push_back(entry.path());
    // Directory order is unspecified; sorting makes each run go through the samples in the same
    // order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Samples, EveryBundledTrackBuildsAndReadsBack) {
    const fs::path samples = fs::path(OSTRAVEL_SOURCE_DIR) / "samples";
    const std::vector<fs::path> tracks = FilesIn(samples / "tracks", ".kvtrack");
    const std::vector<fs::path> shapes = FilesIn(samples / "elements", ".kvts");
    if (tracks.empty() || shapes.empty()) GTEST_SKIP() << "no bundled samples";

    for (const fs::path& sample : tracks)
        for (const fs::path& shapeFile : shapes) {
            SCOPED_TRACE(sample.filename().string() + " with " + shapeFile.filename().string());
            TempDir dir;
            const std::string track = dir / sample.filename().string(), mesh = dir / "tunnel.3ds";
            // The build writes to the track file, so it works on a copy and the bundled sample
            // stays as it is. The bytes read next are what the .bak file must hold after the
            // build.
            fs::copy_file(sample, track);
            const std::vector<std::uint8_t> original = testing::Bytes(track);

            testing::BuildState state;
            const Status shapeRead = ReadShapeFile(state.tunnelShape, shapeFile.string());
            ASSERT_TRUE(shapeRead.ok) << shapeRead.reason;
            const Status opened = OpenTrackForBuild(state, track);
            ASSERT_TRUE(opened.ok) << opened.reason;
            ASSERT_TRUE(state.trackTraced) << state.traceFailure;
            const std::vector<bool> flags = TunnelFlags(state.trackModel);

            RecordingFeedback feedback;
            const TunnelSettings settings = MakeTunnelSettings(kDefaultTunnelColour, kDefaultDetailPosition, 0,
                                                               kDefaultDimPercent, true, true, true, false, mesh);
            MeshScene built;
            BuildTunnelMesh(built, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
            const BuildReport report = BuildTunnel(state, state.tunnelShape, settings, feedback);
            ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;
            // A sample without tunnel flags would expect no faces and no objects, and the
            // comparisons below would hold with nothing compared.
            EXPECT_GT(report.tunnelledSegments, 0);
            EXPECT_EQ(report.faces,
                      ExpectedFaces(flags, state.segmentPaths,
                                    static_cast<int>(state.tunnelShape.nodeRing.size()), settings.detailStep, false));
            EXPECT_EQ(testing::Bytes(track + ".bak"), original);

            Assimp::Importer importer;
            const aiScene* read = importer.ReadFile(mesh, 0);
            ASSERT_NE(read, nullptr) << importer.GetErrorString();
            ExpectSceneRead(read, built);

            // The written track reads back with the tunnel placed and no flags left.
            TrackModel written;
            const Status trackRead = ReadTrackFile(written, track);
            ASSERT_TRUE(trackRead.ok) << trackRead.reason;
            // The count in the file must match the model in memory after the build, and the tunnel
            // must be the last scenery object, named without its folder.
            ASSERT_EQ(written.sceneryObjectCount, state.trackModel.sceneryObjectCount);
            EXPECT_EQ(written.sceneryObjects.back().fileName, "tunnel.3ds");
            for (const TrackSegment& s : written.segments) EXPECT_FALSE(s.tunnel);
        }
}

// ---------------------------------------------------------------------------
// Smoothing groups, mapping coordinates and the texture map, as Assimp reads
// them: it makes the normals from the smoothing groups.

struct LooksCase {
    const char* name;
    std::int16_t preShape;
    double angle;
    bool smoothAcrossTheRing;  // every ring corner smooth at this angle
    bool doubleSided = false;
};

class LooksReadBack : public ::testing::TestWithParam<LooksCase> {};

float Length(const aiVector3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_P(LooksReadBack, NormalsFollowTheSmoothingAndUvsAndTextureAreOurs) {
    const LooksCase c = GetParam();
    TempDir dir;
    const std::string track = dir / "twin.kvtrack", mesh = dir / "tunnel.3ds", texture = dir / "rock.png";
    fs::copy_file(fs::path(OSTRAVEL_SOURCE_DIR) / "samples/tracks/twin-tunnels.kvtrack", track);
    {
        std::FILE* f = std::fopen(texture.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("picture", f);
        std::fclose(f);
    }
    testing::BuildState state;
    LoadPreShape(state.tunnelShape, c.preShape);
    ASSERT_TRUE(OpenTrackForBuild(state, track).ok);
    TunnelSettings settings =
        MakeTunnelSettings(kDefaultTunnelColour, 1, 0, 50, true, true, true, c.doubleSided, mesh);
    settings.smoothWalls = true;
    settings.smoothAngleDegrees = c.angle;
    settings.texturePath = texture;
    settings.textureScaleU = 2.5;
    settings.textureScaleV = 4;
    MeshScene built;
    BuildTunnelMesh(built, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    RecordingFeedback feedback;
    const BuildReport report = BuildTunnel(state, state.tunnelShape, settings, feedback);
    ASSERT_EQ(report.outcome, BuildOutcome::Built) << report.error;

    Assimp::Importer importer;
    const aiScene* read = importer.ReadFile(mesh, 0);
    ASSERT_NE(read, nullptr) << importer.GetErrorString();
    ExpectSceneRead(read, built);
    // ExpectSceneRead may have stopped at a count that differs, and the loops below index built by
    // Assimp's counts.
    if (HasFatalFailure()) return;
    for (unsigned i = 0; i < read->mNumMaterials; ++i) {
        aiString file;
        ASSERT_EQ(read->mMaterials[i]->Get(AI_MATKEY_TEXTURE_DIFFUSE(0), file), aiReturn_SUCCESS);
        EXPECT_EQ(std::string(file.C_Str()), "rock.png");
    }

    for (unsigned i = 0; i < read->mNumMeshes; ++i) {
        const MeshObject& o = built.objects[i];
        const aiMesh* m = read->mMeshes[i];
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(o.hasMapping);
        ASSERT_TRUE(m->HasTextureCoords(0));
        ASSERT_TRUE(m->HasNormals());
        // The first face's group decides for the whole object. A single-sided cap must have no
        // creases even when the shape's walls have them.
        const bool cap = o.smoothingGroups.front() == kCapSmoothingGroup;
        // Every corner: its place, the normal Assimp made for it, its face's group.
        struct Corner {
            aiVector3D place, normal;
            std::uint32_t group;
        };
        std::vector<Corner> corners;
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const std::int16_t ours[3] = {o.faces[f].a, o.faces[f].b, o.faces[f].c};
            for (int k = 0; k < 3; ++k) {
                const unsigned index = m->mFaces[f].mIndices[k];
                // Our coordinate is found by our shared vertex number, Assimp's by its own
                // unshared one; face f and corner k tie the two together.
                const MapCoord& uv = o.mapCoords[static_cast<std::size_t>(ours[k])];
                const aiVector3D& t = m->mTextureCoords[0][index];
                EXPECT_NEAR(t.x, uv.u, 1e-6 * (1 + std::fabs(uv.u)));
                EXPECT_NEAR(t.y, uv.v, 1e-6 * (1 + std::fabs(uv.v)));
                EXPECT_NEAR(Length(m->mNormals[index]), 1.0f, 1e-3f);
                corners.push_back({m->mVertices[index], m->mNormals[index], o.smoothingGroups[f]});
            }
        }
        // At one place, corners of faces that share a bit share one normal
        // (also across the texture's seam); across a crease they keep the
        // normals of their own sides.
        std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) {
            // Sorting by x, then y, then z puts the corners of one place next to each other, so
            // the inner loop below can stop at the first different place instead of going through
            // the whole mesh.
            return std::tie(a.place.x, a.place.y, a.place.z) < std::tie(b.place.x, b.place.y, b.place.z);
        });
        std::size_t smoothPairs = 0, creasePairs = 0;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            // Takes each pair within one place once: four corners there give 3 + 2 + 1 = 6 pairs.
            for (std::size_t j = k + 1; j < corners.size() && corners[j].place == corners[k].place; ++j) {
                const float apart = Length(corners[j].normal - corners[k].normal);
                // Smoothing groups are bit masks, and one common bit is enough. A face with group
                // 0 shares with none, so its corners count as creases even against another 0.
                if ((corners[j].group & corners[k].group) != 0) {
                    EXPECT_NEAR(apart, 0.0f, 1e-3f);
                    ++smoothPairs;
                } else {
                    // Two unit normals at an angle a lie 2 sin(a / 2) apart, so 0.3 stands for
                    // about 17 degrees. A right-angled corner gives about 1.41, and faces back to
                    // back give 2.
                    EXPECT_GT(apart, 0.3f);
                    ++creasePairs;
                }
            }
        }
        // Without this, an object whose corners never met a smooth partner would pass the loop
        // with its smoothing unchecked.
        EXPECT_GT(smoothPairs, 0u);
        // (Double-sided, the faces back to back at one place never share.)
        if (c.doubleSided) {
            // Even a cap or a smooth ring has creases here, because the back faces' normals point
            // the other way; that is why doubleSided is asked before the other two.
            EXPECT_GT(creasePairs, 0u);
        } else if (cap || c.smoothAcrossTheRing) {
            // A single crease would mean that a flat cap, or a ring smooth at this angle, was
            // split.
            EXPECT_EQ(creasePairs, 0u);
        } else {
            EXPECT_GT(creasePairs, 0u);
        }
    }
}

// The rounded shape keeps creases around its ring at 30 degrees and has none at 60, so
// smoothAcrossTheRing depends on shape and angle together and has to be set anew when either is
// changed.
INSTANTIATE_TEST_SUITE_P(Shapes, LooksReadBack,
                         ::testing::Values(LooksCase{"BoxKeepsItsCreases", kPreShapeBox, 30, false},
                                           LooksCase{"RoundedFacetedAt30", kPreShapeRounded, 30, false},
                                           LooksCase{"RoundedSmoothAt60", kPreShapeRounded, 60, true},
                                           LooksCase{"DoubleSidedRoundedSmoothAt60", kPreShapeRounded, 60, true,
                                                     true},
                                           LooksCase{"DoubleSidedBox", kPreShapeBox, 30, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostravel
