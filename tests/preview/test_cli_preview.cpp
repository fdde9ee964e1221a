// ostravel-cli preview run as a user would: the PNG it writes has the size
// asked for and shows the tunnel's colour exactly where the view's camera
// puts the tunnel (and only the segments --tunnels names); the rider's view
// inside a tunnel sees its walls; nothing but the picture is written; and
// where no OpenGL context can be made it says so in one line and exits 1.
//
// CTest runs the program in a virtual X server of its own and again without
// a display; the tests that need the display skip themselves there, the
// others start the tool without one in both runs.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "PreviewFixtures.h"
#include "RunProgram.h"
#include "render/OffscreenPreview.h"
#include "preview/PreviewCamera.h"
#include "preview/PreviewView.h"
#include "support/BuildState.h"
#include "support/TempFolder.h"
#include "support/TrackGenerator.h"
#include "trackio/TrackFile.h"
#include "tunnel/TunnelSelection.h"

namespace ostravel {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;

const std::string kTwinTunnels = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/tracks/twin-tunnels.kvtrack";

bool HasDisplay() { return std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0'; }

// The tool with the environment it is to see: as this test's ("display"),
// with no display ("headless"), or with no display and an EGL that finds no
// driver, where no context can be made ("none").
RunResult Preview(const std::string& environment, const std::vector<std::string>& args, const fs::path& scratch) {
    std::vector<std::string> command;
    if (environment == "headless") command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    if (environment == "none") command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null"};
    command.push_back(OSTRAVEL_CLI_PATH);
    command.push_back("preview");
    command.insert(command.end(), args.begin(), args.end());
    return testing::RunProgram("env", command, scratch);
}

// The tunnel's pure red, lit: red well above green and blue.
bool IsTunnelRed(const QColor& c) { return c.red() > c.green() + 40 && c.red() > c.blue() + 40; }

// The scene the tool builds for twin-tunnels with the Box shape at normal
// detail, the given segments tunnelled.
PreviewScene TwinTunnelsWith(const std::string& tunnels) {
    testing::BuildState state;
    LoadPreShape(state.tunnelShape, kPreShapeBox);
    EXPECT_TRUE(OpenTrackForBuild(state, kTwinTunnels).ok);
    SegmentSelection selection;
    EXPECT_TRUE(ParseSegmentList(selection, tunnels, SegmentsOf(state.trackModel)).ok);
    ApplyTunnelSelection(state.trackModel, selection);
    const TunnelSettings settings =
        MakeTunnelSettings(JoinColour(255, 0, 0), kDefaultDetailPosition, 0, 50, true, true, true, false, "");
    BuildTunnelMesh(state.meshScene, state.tunnelShape, state.trackModel, state.segmentPaths, settings);
    return MakePreviewScene(std::move(state.meshScene), state.segmentPaths, state.trackModel);
}

double DistanceToSegment(double px, double py, const Vec3d& a, const Vec3d& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Where the camera puts the mesh, pixel by pixel on a coarse grid: whether
// the ray through a pixel meets a face, and how far the pixel lies from any
// centre line (which is drawn over the tunnel where it runs inside it).
struct Expected {
    int x, y;
    bool tunnel;
};

std::vector<Expected> WhereTheTunnelIs(const PreviewScene& scene, const PreviewCamera& camera, Viewport size) {
    const Mat4d projection = ViewProjection(camera, size);
    std::vector<std::vector<Vec3d>> lines;
    for (const std::vector<Vector3D>& line : scene.centreLines) {
        std::vector<Vec3d>& projected = lines.emplace_back();
        for (const Vector3D& p : line)
            if (const std::optional<Vec3d> at = ProjectToPixel(projection, size, {p.x, p.y, p.z}))
                projected.push_back(*at);
    }
    const auto nearALine = [&](double x, double y) {
        for (const std::vector<Vec3d>& line : lines)
            for (std::size_t i = 1; i < line.size(); ++i)
                if (DistanceToSegment(x, y, line[i - 1], line[i]) < 6.0) return true;
        return false;
    };
    // Rays are cast only where a mesh object's box can appear.
    double left = size.width, right = 0, top = size.height, bottom = 0;
    for (const PreviewBounds& box : scene.objectBounds) {
        for (int corner = 0; corner < 8; ++corner) {
            if (const std::optional<Vec3d> at = ProjectToPixel(projection, size, box.Corner(corner))) {
                left = std::min(left, at->x), right = std::max(right, at->x);
                top = std::min(top, at->y), bottom = std::max(bottom, at->y);
            }
        }
    }
    constexpr int kStep = 3;  // the grid; a pixel counts when its neighbours on it agree
    const int columns = size.width / kStep, rows = size.height / kStep;
    std::vector<char> hit(static_cast<std::size_t>(columns * rows), 0);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const double x = i * kStep + 0.5, y = j * kStep + 0.5;
            if (x < left - 1 || x > right + 1 || y < top - 1 || y > bottom + 1) continue;
            const Ray ray = PixelRay(camera, size, x, y);
            hit[static_cast<std::size_t>(j * columns + i)] = RaycastMesh(scene, ray.origin, ray.direction).has_value();
        }
    }

    std::vector<Expected> expected;
    for (int j = 1; j + 1 < rows; ++j) {
        for (int i = 1; i + 1 < columns; ++i) {
            const char h = hit[static_cast<std::size_t>(j * columns + i)];
            const bool clear = hit[static_cast<std::size_t>(j * columns + i - 1)] == h &&
                               hit[static_cast<std::size_t>(j * columns + i + 1)] == h &&
                               hit[static_cast<std::size_t>((j - 1) * columns + i)] == h &&
                               hit[static_cast<std::size_t>((j + 1) * columns + i)] == h;
            if (clear && !nearALine(i * kStep + 0.5, j * kStep + 0.5)) expected.push_back({i * kStep, j * kStep, h != 0});
        }
    }
    return expected;
}

class CliPreview : public ::testing::Test {
protected:
    testing::TempFolder dir;
    fs::path Picture(const char* name) const { return dir.path() / name; }
};

TEST_F(CliPreview, TheTunnelsColourFallsWhereTheCameraPutsTheListedSegments) {
    if (!HasDisplay()) GTEST_SKIP() << "in the run with a display";
    const Viewport size{1280, 720};
    for (const char* tunnels : {"0-2,12-15", "6-8", "21"}) {
        SCOPED_TRACE(tunnels);
        const fs::path png = Picture("fit.png");
        const RunResult r = Preview("display",
                                    {kTwinTunnels, "-o", png.string(), "--colour", "FF0000", "--tunnels", tunnels},
                                    dir.path());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_EQ(image.size(), QSize(size.width, size.height));

        const PreviewScene scene = TwinTunnelsWith(tunnels);
        const PreviewCamera camera = CameraForView(scene, PreviewView{}, size);
        // Slivers of wall thinner than the grid show in the picture but not
        // to the grid's rays: a few in a thousand may disagree.
        int tunnelPixels = 0, otherPixels = 0, wrong = 0;
        std::string firstWrong;
        for (const Expected& e : WhereTheTunnelIs(scene, camera, size)) {
            const QColor seen = image.pixelColor(e.x, e.y);
            if (IsTunnelRed(seen) != e.tunnel && wrong++ == 0)
                firstWrong = std::to_string(e.x) + ", " + std::to_string(e.y) + ": " + seen.name().toStdString();
            (e.tunnel ? tunnelPixels : otherPixels)++;
        }
        EXPECT_GT(tunnelPixels, 50) << "the tunnel is in the picture";
        EXPECT_GT(otherPixels, 10000);
        EXPECT_LE(wrong, (tunnelPixels + otherPixels) / 500) << "first at " << firstWrong;
    }
}

TEST_F(CliPreview, TheRidersViewInsideATunnelSeesItsWallsOutsideItDoesNot) {
    if (!HasDisplay()) GTEST_SKIP() << "in the run with a display";
    const struct {
        const char* view;
        bool inside;
    } cases[] = {{"ride:1:0.5", true}, {"ride:13", true}, {"ride:7:0.5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const fs::path png = Picture("ride.png");
        const RunResult r = Preview(
            "display", {kTwinTunnels, "-o", png.string(), "--colour", "FF0000", "--size", "320x180", "--view", c.view},
            dir.path());
        ASSERT_EQ(r.code, 0) << r.err;
        const QImage image(QString::fromStdString(png.string()));
        ASSERT_EQ(image.size(), QSize(320, 180));
        long red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) red += IsTunnelRed(image.pixelColor(x, y));
        const double share = static_cast<double>(red) / (image.width() * image.height());
        if (c.inside)
            EXPECT_GT(share, 0.6);
        else
            EXPECT_LT(share, 0.05);
    }
}

TEST_F(CliPreview, WritesAPictureOfTheAskedSizeAndNothingElse) {
    const std::string environment = HasDisplay() ? "display" : "headless";
    const struct {
        std::vector<std::string> size;
        QSize expected;
    } cases[] = {{{}, {1280, 720}}, {{"--size", "257x129"}, {257, 129}}, {{"--size", "16x16"}, {16, 16}}};
    for (const auto& c : cases) {
        const fs::path png = Picture("size.png");
        std::vector<std::string> args = {kTwinTunnels, "-o", png.string()};
        args.insert(args.end(), c.size.begin(), c.size.end());
        const RunResult r = Preview(environment, args, dir.path());
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("wrote " + png.string() + " (" + std::to_string(c.expected.width()) + "x" +
                             std::to_string(c.expected.height())),
                  std::string::npos)
            << r.out;
        const QImage image(QString::fromStdString(png.string()));
        EXPECT_EQ(image.size(), c.expected);
        EXPECT_FALSE(image.hasAlphaChannel());
    }
    // A picture that cannot be written is a failure, and leaves nothing.
    const RunResult unwritable =
        Preview(environment, {kTwinTunnels, "-o", (dir.path() / "no-such-folder" / "p.png").string()}, dir.path());
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(unwritable.err.rfind("ostravel-cli: cannot write ", 0), 0u) << unwritable.err;
    EXPECT_EQ(unwritable.out, "");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"size.png", "stdout.txt", "stderr.txt"}));
}

TEST_F(CliPreview, WithoutAContextItSaysSoInOneLineAndExitsOne) {
    const fs::path png = Picture("none.png");
    const RunResult r = Preview("none", {kTwinTunnels, "-o", png.string()}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, std::string("ostravel-cli: ") + kNoOpenGLContextText + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(CliPreview, TexturesAreReadByThePlugInBesideThePreviewProgram) {
    const std::string environment = HasDisplay() ? "display" : "headless";
    const std::string texture = std::string(OSTRAVEL_SOURCE_DIR) + "/samples/textures/bricks.png";
    const fs::path plain = Picture("plain.png"), textured = Picture("textured.png");
    ASSERT_EQ(Preview(environment, {kTwinTunnels, "-o", plain.string(), "--size", "320x180"}, dir.path()).code, 0);
    const RunResult withTexture = Preview(
        environment, {kTwinTunnels, "-o", textured.string(), "--size", "320x180", "--texture", texture}, dir.path());
    ASSERT_EQ(withTexture.code, 0) << withTexture.err;
    EXPECT_EQ(withTexture.err, "");
    EXPECT_NE(QImage(QString::fromStdString(plain.string())), QImage(QString::fromStdString(textured.string())))
        << "the walls show the picture";

    // The tool and its preview program installed without the plug-in: a
    // preview without textures is drawn, one with a texture refused in a
    // line that says why, and nothing written.
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    const fs::path tool = fs::path(OSTRAVEL_CLI_PATH);
    fs::copy_file(tool, bin / tool.filename());
    fs::copy_file(tool.parent_path() / "ostravel-cli-preview", bin / "ostravel-cli-preview");
    const auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> command = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", (bin / tool.filename()).string(),
                                            "preview", kTwinTunnels, "--size", "64x36"};
        command.insert(command.end(), args.begin(), args.end());
        return testing::RunProgram("env", command, dir.path());
    };
    EXPECT_EQ(run({"-o", Picture("alone.png").string()}).code, 0);
    const RunResult refused = run({"-o", Picture("refused.png").string(), "--texture", texture});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err.rfind("ostravel-cli: cannot load the picture reader " + (bin / "ostravel-preview-pictures.so").string(), 0),
              0u)
        << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(Picture("refused.png")));
}

TEST_F(CliPreview, ArgumentsTheTrackRefusesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--tunnels", "20-22"}, "ostravel-cli: --tunnels: segment 22 does not exist: the track has 22 segments, 0-21"},
        {{"--view", "ride:22"}, "ostravel-cli: --view: segment 22 does not exist: the track has 22 segments"},
    };
    for (const auto& c : cases) {
        const fs::path png = Picture("refused.png");
        std::vector<std::string> args = {kTwinTunnels, "-o", png.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Preview("none", args, dir.path());
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, c.error + "\nTry 'ostravel-cli help preview' for more information.\n");
        EXPECT_FALSE(fs::exists(png));
    }
    const RunResult bad = Preview("none", {dir.path() / "missing.kvtrack", "-o", Picture("x.png")}, dir.path());
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err.rfind("Error - Invalid Track File! (", 0), 0u) << bad.err;

    // A track of one segment cannot be traced: nothing to draw.
    const std::string single = (dir.path() / "single.kvtrack").string();
    generated::ClosedTrackOptions one;
    one.segmentCount = 1;
    TrackModel singleModel = generated::GenerateClosedTrack(one);
    ASSERT_TRUE(WriteTrackFile(single, singleModel).ok);
    const RunResult untraced = Preview("none", {single, "-o", Picture("x.png")}, dir.path());
    EXPECT_EQ(untraced.code, 1);
    EXPECT_EQ(untraced.err.rfind("ostravel-cli: cannot draw the track: ", 0), 0u) << untraced.err;
    EXPECT_EQ(std::count(untraced.err.begin(), untraced.err.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(Picture("x.png")));
}

}  // namespace
}  // namespace ostravel
