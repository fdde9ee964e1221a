// make-samples OUTPUT_FOLDER: writes the bundled sample files.
//   OUTPUT_FOLDER/tracks/oval.kvtrack, hills.kvtrack, twin-tunnels.kvtrack
//   OUTPUT_FOLDER/elements/Box.kvts, Rounded.kvts
// The tracks are closed circuits built node by node: each node's two control
// points lie on the curve's tangent at the node, a third of the neighbouring
// span away, so the Bézier pieces join smoothly. Coordinates are snapped to
// 1/64 unit so the files do not depend on the last bit of sin and cos.

#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "fileio/Ansi.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"
#include "trackio/TrackFile.h"
#include "trackio/TrackModel.h"
#include "tunnel/TunnelSettings.h"

namespace {

using namespace ostravel;

constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
Vec Normalised(Vec a) { return a * (1.0 / Length(a)); }

// Adding 0.0 turns the -0 that rounding a tiny negative value gives into 0.
double Snap(double v) { return std::round(v * 64.0) / 64.0 + 0.0; }
Vector3D ToVector(Vec v) {
    return {static_cast<float>(Snap(v.x)), static_cast<float>(Snap(v.y)), static_cast<float>(Snap(v.z))};
}

// A node of the circuit before it becomes a BezierNode.
struct NodePlan {
    Vec position;
    Vec tangent;  // direction of travel, any length
    float roll = 0.0f;
};

// Fills nodes and one type-0 segment per node; segment i runs from node i to
// node i + 1, the last one back to node 0.
void SetCircuit(TrackModel& m, const std::vector<NodePlan>& plans) {
    const std::size_t n = plans.size();
    m.nodes.assign(n, BezierNode{});
    m.segments.assign(n, TrackSegment{});
    for (std::size_t i = 0; i < n; ++i) {
        const NodePlan& s = plans[i];
        const Vec prev = plans[(i + n - 1) % n].position;
        const Vec next = plans[(i + 1) % n].position;
        const Vec t = Normalised(s.tangent);
        BezierNode& node = m.nodes[i];
        node.position = ToVector(s.position);
        node.controlIn = ToVector(s.position - t * (Length(s.position - prev) / 3.0));
        node.controlOut = ToVector(s.position + t * (Length(next - s.position) / 3.0));
        node.roll = s.roll;
        node.rollFlag = false;
    }
    m.nodeCount = static_cast<std::int32_t>(n);
    m.segmentCount = static_cast<std::int32_t>(n);
}

// Nodes of a closed parametric curve at u = 2π i / count; the tangent is the
// curve's derivative, taken numerically.
std::vector<NodePlan> SampleCurve(const std::function<Vec(double)>& curve, int count) {
    std::vector<NodePlan> plans;
    const double h = 1e-5;
    for (int i = 0; i < count; ++i) {
        const double u = 2.0 * kPi * i / count;
        plans.push_back({curve(u), curve(u + h) - curve(u - h), 0.0f});
    }
    return plans;
}

// A smooth bump of height 1 at centre, falling to 0 at centre ± width (angles
// compared around the circle).
double Bump(double u, double centre, double width) {
    double d = std::remainder(u - centre, 2.0 * kPi);
    if (std::fabs(d) >= width) return 0.0;
    return 0.5 * (1.0 + std::cos(d / width * kPi));
}

void SetStation(TrackSegment& s) {
    s.segmentType = 1;
    s.t1Float1 = 2.5f;
    s.t1Float2 = 30.0f;
    s.t1Float3 = 0.75f;
    s.t1Float4 = 4.0f;
    s.t1Byte1 = 2;
    s.t1Byte2 = 6;
    s.t1Flag1 = true;
    s.t1Byte3 = 1;
    s.t1Float5 = 12.0f;
    s.t1Flag2 = false;
    s.t1Float6 = 1.0f;
    s.t1Float7 = 0.5f;
    s.t1Float8 = 0.25f;
    s.t1Flag3 = true;
    s.t1Float9 = 3.0f;
    s.t1Float10 = 1.5f;
    s.t1Float11 = 8.0f;
}

void SetLift(TrackSegment& s, float speed) {
    s.segmentType = 2;
    s.t2Float1 = speed;
    s.t2Float2 = 0.5f;
    s.t2Float3 = 1.25f;
    s.t2Byte1 = 1;
    s.t2Flag1 = true;
    s.t2Flag2 = false;
}

void SetOwnColours(TrackSegment& s, Colour c1, Colour c2, Colour c3) {
    s.ownColours = true;
    s.colour1 = c1;
    s.colour2 = c2;
    s.colour3 = c3;
}

void SetTunnels(TrackModel& m, int first, int last) {
    for (int i = first; i <= last; ++i) m.segments[static_cast<std::size_t>(i)].tunnel = true;
}

// The parts every sample shares: train entry, colours, texts.
void SetCommon(TrackModel& m, const std::string& info, Colour rails, Colour spine, Colour supports) {
    m.trckValue1 = 1;
    m.trckValue2 = 0;
    TrckEntry train;
    train.flag = true;
    train.colour1 = JoinColour(200, 30, 30);
    train.colour2 = JoinColour(240, 240, 240);
    train.colour3 = JoinColour(40, 40, 40);
    train.colour4 = JoinColour(255, 200, 0);
    train.name = Utf8ToWindows1252("Train 1");
    m.trckEntries = {train};
    m.trckEntryCount = 1;
    m.trackColours = {rails, spine, supports, JoinColour(128, 128, 128), JoinColour(255, 255, 255), JoinColour(0, 0, 0),
                      JoinColour(90, 60, 30), JoinColour(0, 100, 0)};
    m.infoText = Utf8ToWindows1252(info);
    m.envcText1 = Utf8ToWindows1252("Clear Sky");
    m.envcText2 = Utf8ToWindows1252("Grass");
}

void AddObject(TrackModel& m, const std::string& fileName, const std::string& name, float x, float y, float z) {
    SceneryObject o;
    o.fileName = Utf8ToWindows1252(fileName);
    o.name = Utf8ToWindows1252(name);
    o.m11 = o.m22 = o.m33 = 1.0f;
    o.m41 = x;
    o.m42 = y;
    o.m43 = z;
    m.sceneryObjects.push_back(o);
    m.sceneryObjectCount = static_cast<std::int32_t>(m.sceneryObjects.size());
}

// A flat oval: two straights of 60 units, two half circles of radius 20;
// four nodes per straight, six per half circle. Tunnel over the back straight.
TrackModel MakeOval() {
    TrackModel m;
    ClearTrackModel(m);
    std::vector<NodePlan> plans;
    for (int k = 0; k < 4; ++k) plans.push_back({{-30.0 + 15.0 * k, 0, -20}, {1, 0, 0}, 0});
    for (int k = 0; k < 6; ++k) {
        const double a = kPi * k / 6.0;
        plans.push_back({{30 + 20 * std::sin(a), 0, -20 * std::cos(a)}, {std::cos(a), 0, std::sin(a)}, 0});
    }
    for (int k = 0; k < 4; ++k) plans.push_back({{30.0 - 15.0 * k, 0, 20}, {-1, 0, 0}, 0});
    for (int k = 0; k < 6; ++k) {
        const double a = kPi * k / 6.0;
        plans.push_back({{-30 - 20 * std::sin(a), 0, 20 * std::cos(a)}, {-std::cos(a), 0, -std::sin(a)}, 0});
    }
    SetCircuit(m, plans);
    SetCommon(m, "Flat oval with a tunnel over the back straight.", JoinColour(220, 40, 40), JoinColour(60, 60, 200),
              JoinColour(200, 200, 200));
    SetStation(m.segments[0]);
    SetLift(m.segments[2], 3.0f);
    SetLift(m.segments[15], 6.0f);
    SetTunnels(m, 11, 13);
    SetOwnColours(m.segments[7], JoinColour(255, 220, 0), JoinColour(60, 60, 200), JoinColour(200, 200, 200));
    SetOwnColours(m.segments[8], JoinColour(255, 220, 0), JoinColour(60, 60, 200), JoinColour(200, 200, 200));
    AddObject(m, "Station.3ds", "station", -22.5f, 0.0f, -24.0f);
    return m;
}

// A circuit on an ellipse with a hill on one side, a valley that dips below
// the ground on the other (the tunnel), and a banked turn at the far end.
TrackModel MakeHills() {
    TrackModel m;
    ClearTrackModel(m);
    auto curve = [](double u) {
        const double y = 4.0 + 14.0 * Bump(u, kPi / 2, 1.1) - 8.0 * Bump(u, 3 * kPi / 2, 0.9);
        return Vec{60 * std::cos(u), y, 35 * std::sin(u)};
    };
    std::vector<NodePlan> plans = SampleCurve(curve, 24);
    // Bank through the turn around u = π (nodes 10..14), in and out gradually.
    const float bank[] = {0.25f, 0.5f, 0.5f, 0.5f, 0.25f};
    for (int k = 0; k < 5; ++k) plans[static_cast<std::size_t>(10 + k)].roll = bank[k];
    SetCircuit(m, plans);
    SetCommon(m, "Hills \u2014 a hill, a valley tunnel and a banked turn. Caf\u00e9 by the station.",
              JoinColour(30, 150, 60), JoinColour(240, 240, 240), JoinColour(120, 80, 40));
    SetStation(m.segments[0]);
    SetLift(m.segments[3], 4.0f);
    SetLift(m.segments[4], 4.0f);
    SetTunnels(m, 16, 19);
    SetOwnColours(m.segments[11], JoinColour(255, 140, 0), JoinColour(240, 240, 240), JoinColour(120, 80, 40));
    SetOwnColours(m.segments[12], JoinColour(255, 140, 0), JoinColour(240, 240, 240), JoinColour(120, 80, 40));
    AddObject(m, "Station.3ds", "station", 58.0f, 4.0f, 8.0f);
    AddObject(m, "Tree.3ds", "tree01", 10.0f, 0.0f, 0.0f);
    AddObject(m, "Tree.3ds", "tree02", -12.5f, 0.0f, 4.0f);

    // An 8 × 8 terrain, 20 units a cell, gently rolling.
    m.terrainPresent = true;
    m.terrainColumns = 8;
    m.terrainRows = 8;
    m.terrainFloat1 = 20.0f;
    m.terrainFloat2 = 20.0f;
    m.terrainText1 = Utf8ToWindows1252("grass.bmp");
    m.terrainFloat3 = 1.0f;
    m.terrainText2 = Utf8ToWindows1252("rock.bmp");
    m.terrainFloat4 = 0.5f;
    m.terrainFlag = true;
    m.terrainText3 = Utf8ToWindows1252("water.bmp");
    m.terrainFloat5 = -1.0f;
    m.terrainByte = 3;
    // Heights in quarter units; adding 0.0 turns the -0 that rounding a
    // small negative value gives into 0.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            const double height = std::round(8.0 * std::sin(0.7 * c) * std::cos(0.5 * r)) / 4.0 + 0.0;
            m.terrainGrid.push_back(static_cast<float>(height));
        }
    }
    return m;
}

// A kidney-shaped circuit with gentle grades and two tunnels: one over the
// station (segments 0-2), one on the far side.
TrackModel MakeTwinTunnels() {
    TrackModel m;
    ClearTrackModel(m);
    auto curve = [](double u) {
        return Vec{50 * std::cos(u) + 10 * std::cos(2 * u), 6.0 + 4.0 * std::sin(3 * u),
                   40 * std::sin(u) - 8 * std::sin(2 * u)};
    };
    SetCircuit(m, SampleCurve(curve, 22));
    SetCommon(m, "Twin tunnels: one over the station, one on the far side.", JoinColour(80, 80, 90),
              JoinColour(230, 200, 40), JoinColour(90, 90, 90));
    SetStation(m.segments[0]);
    SetLift(m.segments[5], 3.5f);
    SetTunnels(m, 0, 2);
    SetTunnels(m, 12, 15);
    SetOwnColours(m.segments[8], JoinColour(200, 0, 0), JoinColour(230, 200, 40), JoinColour(90, 90, 90));
    SetOwnColours(m.segments[9], JoinColour(200, 0, 0), JoinColour(230, 200, 40), JoinColour(90, 90, 90));
    AddObject(m, "Tunnel.3ds", "dummy", 0.0f, 0.0f, 0.0f);
    return m;
}

bool WriteTrack(TrackModel model, const std::filesystem::path& path) {
    const Status r = WriteTrackFile(path.string(), model);
    if (!r) std::cerr << "make-samples: could not write " << path.string() << ": " << r.reason << "\n";
    return r.ok;
}

bool WriteShape(std::int16_t kind, const std::filesystem::path& path) {
    TunnelShape shape;
    LoadPreShape(shape, kind);
    const Status r = WriteShapeFile(path.string(), shape);
    if (!r) std::cerr << "make-samples: could not write " << path.string() << ": " << r.reason << "\n";
    return r.ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help") {
        std::cerr << "Usage: make-samples OUTPUT_FOLDER\n"
                  << "Writes OUTPUT_FOLDER/tracks/*.kvtrack and OUTPUT_FOLDER/elements/*.kvts.\n";
        return argc == 2 ? 0 : 2;
    }
    try {
        const std::filesystem::path root(argv[1]);
        std::filesystem::create_directories(root / "tracks");
        std::filesystem::create_directories(root / "elements");
        bool ok = WriteTrack(MakeOval(), root / "tracks" / "oval.kvtrack");
        ok = WriteTrack(MakeHills(), root / "tracks" / "hills.kvtrack") && ok;
        ok = WriteTrack(MakeTwinTunnels(), root / "tracks" / "twin-tunnels.kvtrack") && ok;
        ok = WriteShape(kPreShapeBox, root / "elements" / "Box.kvts") && ok;
        ok = WriteShape(kPreShapeRounded, root / "elements" / "Rounded.kvts") && ok;
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "make-samples: " << e.what() << "\n";
        return 1;
    }
}
