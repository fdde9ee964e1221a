/*
 * Checks the 3DS writer byte by byte, along its two routes to a file. A whole MeshScene is encoded
 * in memory or written to disk in one call, while a streamed build encodes each open object as it
 * is flushed and hands the bytes to a Stream3DSWriter. Most expected lengths and offsets are
 * worked out by hand from the chunk layout, and the two routes are compared with each other. The
 * disk tests also check that a refused or failed write leaves the previous file, and no other
 * file, in its folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "export3ds/Write3DS.h"
#include "export3ds/detail/Chunk3DS.h"
#include "fileio/AtomicFile.h"
#include "fileio/WholeFile.h"
#include "mesh/MeshBuilder.h"
#include "support/ChunkReader3DS.h"
#include "support/FailWhen.h"

namespace ostravel {
namespace {

using test3ds::Chunk;
using test3ds::DWord;
using test3ds::Float;
using test3ds::Word;
namespace fs = std::filesystem;

// A refused scene marks the test as failed but does not stop it, because a fatal assertion cannot
// be used in a function that returns a value. The caller then goes on with an empty vector, so
// index it only after checking its size.
std::vector<std::uint8_t> Encode(const MeshScene& scene) {
    std::vector<std::uint8_t> bytes;
    const Status r = Encode3DSFile(bytes, scene);
    EXPECT_TRUE(r.ok) << r.reason;
    return bytes;
}

std::vector<std::uint8_t> ReadFile(const fs::path& p) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(bytes, p.string()).ok) << p;
    return bytes;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the text
// is on disk when the function returns. Binary mode keeps line ends as given.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// One material and one object SEGT0000 holding one triangle.
MeshScene OneTriangleScene(Vector3D a = {1.5f, 2.25f, -3.125f}, Vector3D b = {1, 0, 0}, Vector3D c = {0, 0, 1}) {
    MeshScene scene;
    BeginMeshObject(scene, "SEGT", 0, false, false);
    AddMaterial(scene, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}, 25, 50, 30);
    AddTriangle(scene, a, b, c, {}, {}, {});
    FlushMeshObject(scene);
    return scene;
}

// Gives each test a folder of its own under the build directory, named after the test alone. Two
// tests with the same name in different suites would therefore share a folder and disturb each
// other when run in parallel.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(OSTRAVEL_BINARY_DIR) / "tmp-export3ds" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A run that was broken off skips TearDown, so leftovers are cleared here; otherwise the
        // file counts in the tests would be wrong.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Counts the direct entries of the folder; the empty braces become the end iterator. A result
    // of 1 after a write shows that no temporary file stayed beside the target.
    std::size_t FilesInDir() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }
    fs::path dir;
};

TEST(Write3DS, EmptySceneIsTheFortyTwoByteFile) {
    const MeshScene scene;
    // The sum is 6 for the root header, 10 for the version, 6 for the MDATA header, 10 for the
    // mesh version and 10 for the scale. Each chunk's length counts its own 6-byte header and its
    // children, hence 26 for MDATA.
    EXPECT_EQ(Compute3DSFileSize(scene), 42);
    const std::vector<std::uint8_t> expected = {
        0x4D, 0x4D, 42, 0, 0, 0,                        // M3DMAGIC
        0x02, 0x00, 10, 0, 0, 0, 3, 0, 0, 0,            // M3D_VERSION 3
        0x3D, 0x3D, 26, 0, 0, 0,                        // MDATA
        0x3E, 0x3D, 10, 0, 0, 0, 3, 0, 0, 0,            // MESH_VERSION 3
        0x00, 0x01, 10, 0, 0, 0, 0xF6, 0x7A, 0x1D, 0x42  // MASTER_SCALE 39.370079f
    };
    EXPECT_EQ(Encode(scene), expected);
    // Ties the last four bytes of the table to the float: 0x421D7AF6 stored low byte first is F6
    // 7A 1D 42.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(39.370079f), 0x421D7AF6u);
}

// The lengths can be added up from the leaves: 42 bytes of an empty scene, 168 for the material
// and 164 for the object make 374. A change to any chunk has to be carried into the lengths of
// each chunk around it.
TEST(Write3DS, OneTriangleFileHasTheExpectedChunkTree) {
    const MeshScene scene = OneTriangleScene();
    const std::vector<std::uint8_t> b = Encode(scene);
    ASSERT_EQ(b.size(), 374u);
    EXPECT_EQ(Compute3DSFileSize(scene), 374);
    const Chunk root = test3ds::ParseFile(b);
    // A fatal assertion inside a helper returns from that helper alone, so the test has to stop
    // itself here before it uses a tree that was not fully parsed.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(root.id, 0x4D4D);
    EXPECT_EQ(root.length, 374u);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].id, 0x0002);
    const Chunk& mdata = root.children[1];
    EXPECT_EQ(mdata.id, 0x3D3D);
    // The file's 374 bytes less the root's 6-byte header and the 10-byte version chunk.
    EXPECT_EQ(mdata.length, 358u);

    // MESH_VERSION, MAT_ENTRY, MASTER_SCALE, NAMED_OBJECT in that order.
    ASSERT_EQ(mdata.children.size(), 4u);
    EXPECT_EQ(mdata.children[0].id, 0x3D3E);
    EXPECT_EQ(DWord(b, mdata.children[0].dataOffset), 3u);
    const Chunk& mat = mdata.children[1];
    EXPECT_EQ(mat.id, 0xAFFF);
    // Header 6, name 15, three colours of 15, five percentages of 14, the shading word 8, one more
    // percentage 14 and the wire size 10 add up to 168.
    EXPECT_EQ(mat.length, 168u);
    EXPECT_EQ(mdata.children[2].id, 0x0100);
    EXPECT_EQ(Float(b, mdata.children[2].dataOffset), 39.370079f);

    // The material's sub-chunks in order, with their values.
    const std::uint16_t matIds[] = {0xA000, 0xA010, 0xA020, 0xA030, 0xA040, 0xA041,
                                    0xA050, 0xA052, 0xA053, 0xA100, 0xA084, 0xA087};
    ASSERT_EQ(mat.children.size(), std::size(matIds));
    for (std::size_t i = 0; i < std::size(matIds); ++i) EXPECT_EQ(mat.children[i].id, matIds[i]) << i;
    // A 6-byte header, the eight characters of MATER000 and the terminating zero.
    EXPECT_EQ(mat.children[0].length, 15u);
    EXPECT_EQ(test3ds::Asciiz(b, mat.children[0].dataOffset), "MATER000");
    const int rgb[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    for (int k = 0; k < 3; ++k) {
        const Chunk& colour = mat.children[1 + k];
        EXPECT_EQ(colour.length, 15u);
        ASSERT_EQ(colour.children.size(), 1u);
        EXPECT_EQ(colour.children[0].id, 0x0011);
        EXPECT_EQ(colour.children[0].length, 9u);
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b[colour.children[0].dataOffset + j], rgb[k][j]);
    }
    // The first three are the last arguments of AddMaterial in OneTriangleScene; the chunks 0xA052
    // and 0xA053 have no source there and are written as 0.
    const int percents[] = {25, 50, 30, 0, 0};
    for (int k = 0; k < 5; ++k) {
        const Chunk& p = mat.children[4 + k];
        EXPECT_EQ(p.length, 14u);
        ASSERT_EQ(p.children.size(), 1u);
        EXPECT_EQ(p.children[0].id, 0x0030);
        EXPECT_EQ(p.children[0].length, 8u);
        EXPECT_EQ(Word(b, p.children[0].dataOffset), percents[k]);
    }
    EXPECT_EQ(mat.children[9].length, 8u);
    EXPECT_EQ(Word(b, mat.children[9].dataOffset), 3);
    EXPECT_EQ(Word(b, mat.children[10].children.at(0).dataOffset), 0);
    EXPECT_EQ(mat.children[11].length, 10u);
    EXPECT_EQ(Float(b, mat.children[11].dataOffset), 1.0f);

    // The object.
    const Chunk& named = mdata.children[3];
    EXPECT_EQ(named.id, 0x4000);
    // Header 6, the name with its zero 9, and the triangle mesh chunk 149. That chunk in turn is 6
    // + 44 + 54 + 45.
    EXPECT_EQ(named.length, 164u);
    EXPECT_EQ(test3ds::Asciiz(b, named.dataOffset), "SEGT0000");
    ASSERT_EQ(named.children.size(), 1u);
    const Chunk& tri = named.children[0];
    EXPECT_EQ(tri.id, 0x4100);
    EXPECT_EQ(tri.length, 149u);
    ASSERT_EQ(tri.children.size(), 3u);  // no TEX_VERTS without mapping
    const Chunk& points = tri.children[0];
    EXPECT_EQ(points.id, 0x4110);
    // Header 6, a 16-bit count, and three vertices of 12 bytes each. The first coordinate
    // therefore lies 2 bytes after dataOffset, and vertex 1 begins at 2 + 12 = 14.
    EXPECT_EQ(points.length, 44u);
    EXPECT_EQ(Word(b, points.dataOffset), 3);
    // (1.5, 2.25, -3.125) is written as x, -z, y.
    EXPECT_EQ(Float(b, points.dataOffset + 2), 1.5f);
    EXPECT_EQ(Float(b, points.dataOffset + 6), 3.125f);
    EXPECT_EQ(Float(b, points.dataOffset + 10), 2.25f);
    // (1, 0, 0): -z of +0.0 is -0.0.
    EXPECT_EQ(DWord(b, points.dataOffset + 18), 0x80000000u);

    const Chunk& matrix = tri.children[1];
    EXPECT_EQ(matrix.id, 0x4160);
    EXPECT_EQ(matrix.length, 54u);
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.001f, 0.001f, 0.001f};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Float(b, matrix.dataOffset + 4 * i), m[i]) << i;

    const Chunk& faces = tri.children[2];
    EXPECT_EQ(faces.id, 0x4120);
    // Header 6, count 2, one face of four words 8, the material group 19 and the smoothing list
    // 10. The two sub-chunks follow the face records inside this chunk, so its length covers them
    // too.
    EXPECT_EQ(faces.length, 45u);
    EXPECT_EQ(Word(b, faces.dataOffset), 1);
    const std::uint16_t face[4] = {0, 1, 2, 7};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Word(b, faces.dataOffset + 2 + 2 * i), face[i]);
    ASSERT_EQ(faces.children.size(), 2u);
    const Chunk& group = faces.children[0];
    EXPECT_EQ(group.id, 0x4130);
    EXPECT_EQ(group.length, 19u);
    EXPECT_EQ(test3ds::Asciiz(b, group.dataOffset), "MATER000");
    // The group's name takes 9 bytes with its zero, so the face count is at offset 9 and the first
    // face index at 11.
    EXPECT_EQ(Word(b, group.dataOffset + 9), 1);
    EXPECT_EQ(Word(b, group.dataOffset + 11), 0);
    const Chunk& smooth = faces.children[1];
    EXPECT_EQ(smooth.id, 0x4150);
    EXPECT_EQ(smooth.length, 10u);
    EXPECT_EQ(DWord(b, smooth.dataOffset), 0u);
}

TEST(Write3DS, CoordinatesAreRoundedToSixDecimalsHalfToEven) {
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.12345651f, 0.123457f},
        {1.5f, 1.5f},
        {0.0078125f, 0.007812f},  // exactly 7812.5 millionths: down to even
        {0.0234375f, 0.023438f},  // exactly 23437.5 millionths: up to even
        {-0.0078125f, -0.007812f},
        {1e-7f, 0.0f},
        {1e10f, 1e10f},
        {-3.125f, -3.125f},
    };
    for (const auto& c : cases) {
        // Bits are compared so that a zero of the wrong sign counts as an error.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(RoundToSixDecimals(c.in)), std::bit_cast<std::uint32_t>(c.out))
            << c.in;
    }
    // A negative value too small for six decimals becomes -0.0, not 0.0; the sign survives the
    // rounding.
    EXPECT_TRUE(std::signbit(RoundToSixDecimals(-1e-7f)));
    EXPECT_TRUE(std::signbit(RoundToSixDecimals(-0.0f)));
    EXPECT_TRUE(std::isnan(RoundToSixDecimals(std::nanf(""))));

    // And through the writer: the three coordinates of one vertex.
    const MeshScene scene = OneTriangleScene({0.12345651f, 0.0078125f, 0.0234375f});
    const std::vector<std::uint8_t> b = Encode(scene);
    // Offset of the first coordinate: 32 for the two outer headers and the two version chunks, 168
    // for the material, 10 for the scale, 6 + 9 for the object's header and name, 6 for the mesh
    // header, 6 for the point list header and 2 for its count.
    const std::size_t points = 32 + 168 + 10 + 6 + 9 + 6 + 6 + 2;
    EXPECT_EQ(Float(b, points), 0.123457f);
    // The vertex was given as x, y, z and is stored as x, -z, y, so the rounded z comes second
    // with its sign turned and the rounded y comes last.
    EXPECT_EQ(Float(b, points + 4), -0.023438f);
    EXPECT_EQ(Float(b, points + 8), 0.007812f);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kFloatStride = 101;  // a sample: the sanitizers slow the loop many times
#else
constexpr std::uint64_t kFloatStride = 1;  // every float
#endif

// The rounding in the plain form: a multiplication, nearbyint and a division
// in double.
float DividedRound(float v) { return static_cast<float>(std::nearbyint(static_cast<double>(v) * 1e6) / 1e6); }

// The writer's rounding takes neither a division nor a library call; it
// must give the same bits for every float32 there is (NaNs, infinities,
// subnormals and both zeros included), as every coordinate of every file
// passes through it. All 2^32 bit patterns, spread over the cores.
TEST(Write3DS, RoundingGivesTheBitsOfThePlainFormForEveryFloat) {
    // 2^32 does not fit in 32 bits, so the limit and the loop counter are 64 bits wide; a 32-bit
    // counter would wrap round and never reach the end.
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    // hardware_concurrency may return 0 when the number is unknown; one worker is then used, as
    // with none nothing would be checked and the test would pass.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // Each worker writes just its own element of these two vectors, which therefore need no lock.
    // Their size must not change while the workers run.
    std::vector<std::uint64_t> mismatches(threads, 0);
    std::vector<std::uint32_t> first(threads, 0);
    {
        // The inner block matters: the jthreads join when this vector is destroyed, so the counts
        // are complete before they are read below.
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                // The workers interleave. With 4 threads and a stride of 1, worker 1 takes 1, 5, 9
                // and so on, so each pattern is visited once; with a larger stride each multiple
                // of it is.
                for (std::uint64_t i = t * kFloatStride; i < kAll; i += threads * kFloatStride) {
                    const auto bits = static_cast<std::uint32_t>(i);
                    const float v = std::bit_cast<float>(bits);
                    // NaN is unequal to itself and the two zeros are equal as floats, so the
                    // results are compared as bit patterns.
                    if (std::bit_cast<std::uint32_t>(RoundToSixDecimals(v)) !=
                        std::bit_cast<std::uint32_t>(DividedRound(v))) {
                        if (mismatches[t]++ == 0) first[t] = bits;
                    }
                }
            });
        }
    }
    for (unsigned t = 0; t < threads; ++t)
        EXPECT_EQ(mismatches[t], 0u) << "first at the bit pattern 0x" << std::hex << first[t];
}

TEST(Write3DS, MappingCoordinatesAndObjectsAreWrittenInOrder) {
    MeshScene scene;
    BeginMeshObject(scene, "SEGT", 0, false, false);
    AddMaterial(scene, {}, {}, {}, 0, 0, 0);
    AddMaterial(scene, {}, {}, {}, 0, 0, 0);
    AddTriangle(scene, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}, {}, {});
    FlushMeshObject(scene);
    BeginMeshObject(scene, "TUBE", 1, true, true);
    for (int i = 0; i < 5; ++i) {
        AddTriangle(scene, {float(i), 0, 0}, {float(i), 1, 0}, {float(i) + 1, 0, 0}, {0.25f, 0.5f}, {0.75f, 1},
                    {1, 0});
    }
    FlushMeshObject(scene);
    // Set by hand after the flush, on face 3 alone and with the top and bottom bits, so that a
    // shifted list or a lost high bit shows up. It is read back below at 3 * 4 = 12 bytes into the
    // list.
    scene.objects[1].smoothingGroups[3] = 0x80000001u;
    const std::vector<std::uint8_t> b = Encode(scene);
    EXPECT_EQ(static_cast<std::int64_t>(b.size()), Compute3DSFileSize(scene));
    const Chunk root = test3ds::ParseFile(b);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const Chunk& mdata = root.children.at(1);
    EXPECT_EQ(mdata.All(0xAFFF).size(), 2u);
    const auto objects = mdata.All(0x4000);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(test3ds::Asciiz(b, objects[0]->dataOffset), "SEGT0000");
    EXPECT_EQ(test3ds::Asciiz(b, objects[1]->dataOffset), "TUBE0001");

    const Chunk& tri = objects[1]->children.at(0);
    ASSERT_EQ(tri.children.size(), 4u);
    const Chunk& tex = tri.children[1];
    EXPECT_EQ(tex.id, 0x4140);
    const std::size_t nv = scene.objects[1].vertices.size();
    // The five triangles have fifteen corners but eleven different positions: x from 0 to 5 at y =
    // 0 and x from 0 to 4 at y = 1. Corners at one position share a vertex here even though their
    // mapping coordinates differ.
    EXPECT_EQ(nv, 11u);
    EXPECT_EQ(tex.length, 8 + 8 * nv);
    EXPECT_EQ(Word(b, tex.dataOffset), nv);
    // Vertex 0 carries the coordinates of the first triangle's first corner, after the 16-bit
    // count.
    EXPECT_EQ(Float(b, tex.dataOffset + 2), 0.25f);
    EXPECT_EQ(Float(b, tex.dataOffset + 6), 0.5f);
    EXPECT_EQ(tri.children[2].id, 0x4160);

    // Every face is listed in the material group, which names MATER001.
    const Chunk& faces = tri.children[3];
    const Chunk& group = faces.children.at(0);
    EXPECT_EQ(test3ds::Asciiz(b, group.dataOffset), "MATER001");
    ASSERT_EQ(Word(b, group.dataOffset + 9), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(b, group.dataOffset + 11 + 2 * i), i);
    EXPECT_EQ(DWord(b, faces.children.at(1).dataOffset + 12), 0x80000001u);
}

TEST(Write3DS, PrimitivesAreLittleEndianAndMemorySinkGrows) {
    std::vector<std::uint8_t> out;
    // Started with 1 while more than 100000 bytes follow, so the output has to grow on the way,
    // both for small values and for one large block.
    MemorySink sink(out, 1);
    PutChunkHeader(sink, 0x4D4D, 0x01020304);
    PutWord(sink, std::uint16_t{0xBEEF});
    PutDWord(sink, -2.0f);
    // PutVector stores its arguments in the order given; the exchange of axes seen in the point
    // list is not done here.
    PutVector(sink, 1.0f, -0.0f, 2.0f);
    PutAsciiz(sink, "AB");
    PutColorChunk(sink, 1, 2, 3);
    // Negative percentages are stored as a 16-bit two's complement word: -5 becomes 0xFFFB,
    // written as FB FF.
    PutPercentChunk(sink, -5);
    const std::vector<std::uint8_t> big(100000, 0x5A);
    sink.Put(big.data(), big.size());
    sink.Finish();
    const std::vector<std::uint8_t> head = {0x4D, 0x4D, 4, 3, 2, 1, 0xEF, 0xBE, 0, 0, 0, 0xC0,
                                            0, 0, 0x80, 0x3F, 0, 0, 0, 0x80, 0, 0, 0, 0x40,
                                            'A', 'B', 0, 0x11, 0, 9, 0, 0, 0, 1, 2, 3,
                                            0x30, 0, 8, 0, 0, 0, 0xFB, 0xFF};
    // Compared after Finish and for the exact size, so spare room left by the growth would be
    // noticed as well as missing bytes.
    ASSERT_EQ(out.size(), head.size() + big.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), out.begin()));
    EXPECT_EQ(out.back(), 0x5A);
}

// Each case spoils a fresh valid scene in one way, and both the memory encoder and the file writer
// have to refuse it with the same reason. The file writer adds the path to the message.
TEST(Write3DS, UnstorableScenesAreRefusedWithAReason) {
    struct Case {
        const char* what;
        void (*spoil)(MeshScene&);
        const char* reason;
    };
    const Case cases[] = {
        {"vertices", [](MeshScene& s) { s.objects[0].vertices.resize(40000); }, "has 40000 vertices"},
        {"faces",
         [](MeshScene& s) {
             s.objects[0].faces.resize(32768);
             // Grown together with the faces; otherwise the scene would also have the mismatch of
             // counts that the smoothing case is about.
             s.objects[0].smoothingGroups.resize(32768);
         },
         "has 32768 faces"},
        {"material", [](MeshScene& s) { s.objects[0].materialIndex = 1; }, "uses material 1, which does not exist"},
        {"negative material", [](MeshScene& s) { s.objects[0].materialIndex = -1; }, "uses material -1"},
        {"materials",
         [](MeshScene& s) {
             while (s.materials.size() < 1000) AddMaterial(s, {}, {}, {}, 0, 0, 0);
         },
         "1000 materials"},
        {"mapping", [](MeshScene& s) { AddObjectMapCoord(s, {}, 0); }, "1 mapping coordinates for 3 vertices"},
        {"smoothing", [](MeshScene& s) { s.objects[0].smoothingGroups.clear(); }, "0 smoothing groups for 1 faces"},
        {"face index", [](MeshScene& s) { s.objects[0].faces[0].c = 3; }, "vertex index outside its 3 vertices"},
    };
    const fs::path dir = fs::path(OSTRAVEL_BINARY_DIR) / "tmp-export3ds-refused";
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshScene scene = OneTriangleScene();
        c.spoil(scene);
        // Starts with content, so that the empty vector after the refusal shows the encoder
        // cleared it and did not simply leave it alone.
        std::vector<std::uint8_t> bytes = {1, 2, 3};
        const Status encoded = Encode3DSFile(bytes, scene);
        EXPECT_FALSE(encoded.ok);
        EXPECT_NE(encoded.reason.find(c.reason), std::string::npos) << encoded.reason;
        EXPECT_TRUE(bytes.empty());

        const fs::path path = dir / "out.3ds";
        const Status written = Write3DSFile(path.string(), scene);
        EXPECT_FALSE(written.ok);
        EXPECT_NE(written.reason.find(c.reason), std::string::npos) << written.reason;
        EXPECT_NE(written.reason.find(path.string()), std::string::npos) << written.reason;
        // Neither the target nor a temporary file may exist after a refusal.
        EXPECT_TRUE(fs::is_empty(dir));
    }
    fs::remove_all(dir);
}

using Write3DSFileTest = TempDir;

TEST_F(Write3DSFileTest, ReplacesAnExistingFileWithExactlyTheEncodedBytes) {
    const fs::path path = dir / "tunnel.3ds";
    WriteFile(path, std::string(5000, 'x'));
    // Large enough to pass through the file sink in several blocks.
    MeshScene scene;
    BeginMeshObject(scene, "SEGT", 0, false, false);
    AddMaterial(scene, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 1, 2, 3);
    for (int i = 0; i < 29000; ++i) {
        const float x = static_cast<float>(i) * 0.37f;
        AddTriangle(scene, {x, 0, 1}, {x, 1, 1}, {x + 0.37f, 0, 1}, {}, {}, {});
    }
    FlushMeshObject(scene);
    // The run of triangles is more than the builder puts in one object, so the file also covers
    // several objects made from a single BeginMeshObject.
    ASSERT_EQ(scene.objects.size(), 3u);

    const Status r = Write3DSFile(path.string(), scene);
    ASSERT_TRUE(r.ok) << r.reason;
    const std::vector<std::uint8_t> onDisk = ReadFile(path);
    EXPECT_EQ(static_cast<std::int64_t>(onDisk.size()), Compute3DSFileSize(scene));
    EXPECT_GT(onDisk.size(), std::size_t{1} << 20);
    EXPECT_TRUE(onDisk == Encode(scene));
    EXPECT_EQ(FilesInDir(), 1u);
}

// Fails the write once at each of the four stages and expects the same outcome: a reason, the old
// content and a single file. The old file is written afresh in each round, so a round does not
// depend on the one before.
TEST_F(Write3DSFileTest, FailuresReportAReasonAndLeaveTheOldFile) {
    const fs::path path = dir / "tunnel.3ds";
    const std::string old = "previous content";
    const MeshScene scene = OneTriangleScene();
    for (FilePoint point : {FilePoint::Create, FilePoint::Write, FilePoint::Flush, FilePoint::Rename}) {
        SCOPED_TRACE(static_cast<int>(point));
        WriteFile(path, old);
        // The fault is triggered whenever the writer reaches the chosen stage, whatever the
        // attempt number and path passed to it.
        testing::FailWhen fault([point](FilePoint p, int, const std::string&) { return p == point; });
        const Status r = Write3DSFile(path.string(), scene, {}, &fault);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.reason.empty());
        const std::vector<std::uint8_t> now = ReadFile(path);
        EXPECT_EQ(std::string(now.begin(), now.end()), old);
        EXPECT_EQ(FilesInDir(), 1u);
    }

    const fs::path missing = dir / "no such folder" / "tunnel.3ds";
    const Status r = Write3DSFile(missing.string(), scene);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("no such folder"), std::string::npos) << r.reason;
    // The writer reports the missing folder and does not create it.
    EXPECT_FALSE(fs::exists(missing));
}

// ---------------------------------------------------------------------------
// Streamed files: objects encoded as their flush finishes them, the head's
// lengths completed at the end.

// Takes every flushed object into a block, as a streamed build does.
struct EncodingSink final : MeshObjectSink {
    // Has to be set before the first object is flushed, since TakeObject dereferences it, and the
    // vector must outlive the sink's use.
    const std::vector<MeshMaterial>* materials = nullptr;
    ByteBlock block;
    Status status;
    void TakeObject(const std::string& name, const OpenMesh& open) override {
        // The first failure is kept: once status is bad, later objects are skipped, so the reason
        // is not overwritten. A caller checks status once at the end, before it uses the block.
        if (status) status = AppendOpenObject3DS(block, name, open, *materials);
    }
};

// The same triangles into a kept scene and into a sink, objects cut at the
// face limit on the way (29000 triangles: three objects).
void BuildBoth(MeshScene& kept, MeshScene& streamed, EncodingSink& sink) {
    for (MeshScene* scene : {&kept, &streamed}) {
        BeginMeshObject(*scene, "SEGT", 0, false, false);
        AddMaterial(*scene, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 25, 5, 0);
        AddMaterial(*scene, {9, 8, 7}, {6, 5, 4}, {3, 2, 1}, 25, 5, 40);
    }
    // The sink is attached after the materials are in place and before the first triangle, because
    // an object can be flushed in the middle of the AddTriangle calls when it is full.
    sink.materials = &streamed.materials;
    streamed.objectSink = &sink;
    for (MeshScene* scene : {&kept, &streamed}) {
        for (int i = 0; i < 29000; ++i) {
            // A grid with rows of 700: triangle 1401 has x = 0.37 and z = -2.5. The y value
            // 0.1234565 makes the six-decimal rounding matter in both routes.
            const float x = static_cast<float>(i % 700) * 0.37f, z = static_cast<float>(i / 700) * -1.25f;
            AddTriangle(*scene, {x, 0.1234565f, z}, {x, 1, z}, {x + 0.37f, 0, z - 1.25f}, {}, {}, {});
        }
        FlushMeshObject(*scene);
        BeginMeshObject(*scene, "SEGT", 1, false, true);
        // Signed zero, NaN, a very large value and one that rounds to -0.0 go through both routes,
        // where they must give identical bytes.
        AddTriangle(*scene, {-0.0f, 2, 3}, {1, std::nanf(""), 3}, {1e9f, -1e-7f, 3}, {}, {}, {});
        FlushMeshObject(*scene);
    }
}

TEST_F(Write3DSFileTest, StreamedObjectsGiveTheBytesOfTheWholeScene) {
    MeshScene kept, streamed;
    EncodingSink sink;
    BuildBoth(kept, streamed, sink);
    ASSERT_TRUE(sink.status.ok) << sink.status.reason;
    ASSERT_EQ(kept.objects.size(), 4u);
    EXPECT_TRUE(streamed.objects.empty());
    // The name counter advances for streamed objects although none is kept, so the names agree
    // with those of the whole scene.
    EXPECT_EQ(streamed.objectNameCounter, 4);

    const fs::path path = dir / "tunnel.3ds";
    WriteFile(path, "the old file");
    Stream3DSWriter writer(path.string());
    ASSERT_TRUE(writer.Begin(streamed.materials).ok);
    // In pieces of any size, as they come.
    const std::span<const std::uint8_t> all = sink.block.Bytes();
    // The cut falls wherever a third of the bytes ends, without regard to chunk borders; the
    // writer has to accept that.
    const std::size_t cut = all.size() / 3;
    ASSERT_TRUE(writer.Put(all.first(cut)).ok);
    // Halfway through the stream the target still holds the old content, as the new file takes its
    // place in Finish. The - 1 drops the literal's terminating zero, which WriteFile did not
    // write.
    EXPECT_EQ(ReadFile(path), std::vector<std::uint8_t>(std::begin("the old file"), std::end("the old file") - 1));
    ASSERT_TRUE(writer.Put(all.subspan(cut)).ok);
    // The size is already the final one before Finish, which completes lengths in the head without
    // adding bytes.
    EXPECT_EQ(writer.Size(), Compute3DSFileSize(kept));
    const Status r = writer.Finish();
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(ReadFile(path) == Encode(kept));
    EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(Write3DSFileTest, StreamRefusesWhatTheFormatCannotHoldAndLeavesTheOldFile) {
    const fs::path path = dir / "tunnel.3ds";
    const std::string old = "previous content";
    MeshScene scene = OneTriangleScene();
    struct Case {
        const char* what;
        // A std::function, because the first case captures the scene; a plain function pointer
        // cannot hold a lambda with a capture.
        std::function<Status(Stream3DSWriter&)> stream;
        const char* reason;
    };
    const Case cases[] = {
        // The head of one material is 210 bytes.
        {"objects still to come beyond 2 GiB",
         [&scene](Stream3DSWriter& w) {
             const Status begun = w.Begin(scene.materials);
             // Announcing the bytes to come is enough for the refusal, so the test needs no 2 GiB
             // of data: 2^31 = 2147483648 plus the head's 42 + 168 = 210 gives 2147483858.
             return begun ? w.Expect(std::int64_t{1} << 31) : begun;
         },
         "the file would be at least 2147483858 bytes; a 3DS file holds at most 2147483647"},
        {"1000 materials",
         [](Stream3DSWriter& w) {
             MeshScene many;
             while (many.materials.size() < 1000) AddMaterial(many, {}, {}, {}, 0, 0, 0);
             return w.Begin(many.materials);
         },
         "1000 materials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(path, old);
        Stream3DSWriter writer(path.string());
        const Status r = c.stream(writer);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        EXPECT_NE(r.reason.find(path.string()), std::string::npos) << r.reason;
        // A writer that has refused something stays failed; Finish must not put a partial file in
        // place of the old one.
        EXPECT_FALSE(writer.Finish().ok);
        const std::vector<std::uint8_t> now = ReadFile(path);
        EXPECT_EQ(std::string(now.begin(), now.end()), old);
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

TEST(Write3DS, AnOpenObjectTheFormatCannotHoldLeavesTheBlockAsItWas) {
    MeshScene scene = OneTriangleScene();
    BeginMeshObject(scene, "SEGT", 0, false, true);
    AddTriangle(scene, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {}, {}, {});
    ByteBlock block;
    // The object is encoded straight from scene.openMesh, without a flush. FlushMeshObject must
    // not be called before this test is done with it.
    ASSERT_TRUE(AppendOpenObject3DS(block, "SEGT0001", scene.openMesh, scene.materials).ok);
    const std::vector<std::uint8_t> good(block.Bytes().begin(), block.Bytes().end());
    // The arguments are the lengths of the two names without their zeros, the vertex and face
    // counts and whether there is mapping. By the chunk sizes this comes to 164 bytes, as in the
    // one-triangle file.
    EXPECT_EQ(static_cast<std::int64_t>(good.size()), ObjectLength3DS(8, 8, 3, 1, false));

    const struct {
        const char* what;
        void (*spoil)(OpenMesh&);
        const char* reason;
    } cases[] = {
        {"face index", [](OpenMesh& o) { o.faces[0].b = 3; }, "vertex index outside its 3 vertices"},
        {"negative index", [](OpenMesh& o) { o.faces[0].c = -1; }, "vertex index outside its 3 vertices"},
        {"material", [](OpenMesh& o) { o.materialIndex = 1; }, "uses material 1, which does not exist"},
        {"vertices", [](OpenMesh& o) { o.vertices.resize(32768); }, "has 32768 vertices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each case, so that the damage of one case does not reach the next.
        OpenMesh open = scene.openMesh;
        c.spoil(open);
        const Status r = AppendOpenObject3DS(block, "SEGT0002", open, scene.materials);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
        // The block still holds exactly the first object: a refused object may leave no partial
        // bytes behind, since they would end up in the streamed file.
        EXPECT_TRUE(std::equal(good.begin(), good.end(), block.Bytes().begin(), block.Bytes().end()));
    }
}

// A material with a texture ends with MAT_TEXMAP: a strength of 100 % and
// the file name in Windows-1252; one without keeps its 168 bytes.
TEST_F(TempDir, TextureMapsCloseTheirMaterialsAndTheHeadOfAStreamedFileIsTheSame) {
    MeshScene scene;
    AddMaterial(scene, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 25, 5, 0);
    AddMaterial(scene, {}, {}, {}, 25, 5, 0);
    AddMaterial(scene, {}, {}, {}, 25, 5, 0);
    scene.materials[0].textureMap = "rock.png";
    scene.materials[2].textureMap = "Stein\u00E4.jpg";  // one byte, 0xE4, in the file
    const std::vector<std::uint8_t> b = Encode(scene);
    EXPECT_EQ(static_cast<std::int64_t>(b.size()), Compute3DSFileSize(scene));
    const Chunk root = test3ds::ParseFile(b);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const auto materials = root.children.at(1).All(0xAFFF);
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[1]->length, 168u);
    EXPECT_EQ(materials[1]->Find(0xA200), nullptr);
    const struct {
        std::size_t material;
        std::string file;
    } textured[] = {{0, "rock.png"}, {2, "Stein\xE4.jpg"}};
    for (const auto& t : textured) {
        SCOPED_TRACE(t.file);
        const Chunk& m = *materials[t.material];
        // The usual twelve sub-chunks and the texture map as the thirteenth.
        ASSERT_EQ(m.children.size(), 13u);
        const Chunk& map = m.children.back();
        EXPECT_EQ(m.children[11].id, 0xA087) << "the texture map follows the wire size";
        ASSERT_EQ(map.id, 0xA200);
        // For rock.png the map takes 6 + 8 + 15 = 29 bytes, so the material grows from 168 to 197.
        EXPECT_EQ(m.length, 168u + map.length);
        ASSERT_EQ(map.children.size(), 2u);
        EXPECT_EQ(map.children[0].id, 0x0030);
        EXPECT_EQ(map.children[0].length, 8u);
        EXPECT_EQ(Word(b, map.children[0].dataOffset), 100);
        EXPECT_EQ(map.children[1].id, 0xA300);
        EXPECT_EQ(map.children[1].length, 6 + t.file.size() + 1);
        EXPECT_EQ(test3ds::Asciiz(b, map.children[1].dataOffset), t.file);
    }

    // The streamed file begins with the same materials.
    const std::string path = (dir / "streamed.3ds").string();
    Stream3DSWriter writer(path);
    ASSERT_TRUE(writer.Begin(scene.materials).ok);
    // Finishing straight after Begin is allowed and gives a complete file with materials and no
    // objects.
    ASSERT_TRUE(writer.Finish().ok);
    std::vector<std::uint8_t> streamed;
    ASSERT_TRUE(ReadWholeFile(streamed, path).ok);
    EXPECT_EQ(streamed, b);

    // The length is passed because a string built from the literal alone would end at the zero. In
    // the file the name ends at its first zero byte, so such a name could not be read back whole.
    scene.materials[1].textureMap = std::string("a\0b", 3);
    std::vector<std::uint8_t> refused;
    const Status r = Encode3DSFile(refused, scene);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("zero byte"), std::string::npos) << r.reason;
}

// The open object of a flush writes each face's own smoothing group, as the
// scene object made from it lists them.
TEST(Write3DS, StreamedObjectsCarryTheirFacesSmoothingGroups) {
    MeshScene scene = OneTriangleScene();
    BeginMeshObject(scene, "SEGT", 0, true, true);
    // The group applies to the triangles added after the call, so each of the two triangles gets
    // its own.
    SetSmoothingGroup(scene, 0x5u);
    AddTriangle(scene, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0}, {1, 0}, {0, 1});
    SetSmoothingGroup(scene, 0x80000000u);
    AddTriangle(scene, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0}, {1, 1}, {0, 1});
    ByteBlock block;
    // This has to come before the flush below, which turns the open mesh into the scene object
    // that the streamed bytes are compared with. The name is the one the flush will give as well.
    ASSERT_TRUE(AppendOpenObject3DS(block, "SEGT0001", scene.openMesh, scene.materials).ok);
    const std::vector<std::uint8_t> streamed(block.Bytes().begin(), block.Bytes().end());

    FlushMeshObject(scene);
    ASSERT_EQ(scene.objects.size(), 2u);
    EXPECT_EQ(scene.objects[1].smoothingGroups, (std::vector<std::uint32_t>{0x5u, 0x80000000u}));
    std::vector<std::uint8_t> whole = Encode(scene);
    // The object is the last chunk of the whole file, so its bytes start at the file size less the
    // length of the streamed object.
    const std::int64_t at = Compute3DSFileSize(scene) - static_cast<std::int64_t>(streamed.size());
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), whole.begin() + at));
}

}  // namespace
}  // namespace ostravel
