// ostravel-cli shape-info: the nodes of a tunnel shape file, each with its
// inside and outside point.

#include <cstddef>
#include <ostream>
#include <string>

#include "cli/Commands.h"
#include "shape/ShapeFile.h"
#include "shape/TunnelShape.h"

namespace ostravel::cli {

namespace {

// Coordinates go through FormatFloat, so reading them back gives the same floats.
std::string PointText(const Vector3D& p) {
    return "(" + FormatFloat(p.x) + ", " + FormatFloat(p.y) + ", " + FormatFloat(p.z) + ")";
}

}  // namespace

void DeclareShapeInfo(Declaration& d, ShapeInfoOptions& o) {
    d.app.description("nodes and points of a tunnel shape file");
    d.Details(
        "Reads a tunnel shape file and prints its node count and, for every node\n"
        "in ring order, the inside and the outside point (x, y, z).");
    d.File("FILE.kvts", o.shapePath)->required();
}

// The whole shape is read before the first line is printed, so a file that cannot be read leaves
// out untouched and puts its reason on err with a failing exit code.
int RunShapeInfo(const ShapeInfoOptions& o, std::ostream& out, std::ostream& err) {
    TunnelShape shape;
    if (Status read = ReadShapeFile(shape, o.shapePath); !read)
        return FileError(err, kInvalidShapeMessage, read.reason);

    out << "shape: " << EscapeControls(o.shapePath) << "\n";
    out << "nodes: " << shape.nodeRing.size() << "\n";
    // The number printed is the position in nodeRing counted from 0: three nodes print as 0, 1 and
    // 2, and an empty ring ends after "nodes: 0".
    for (std::size_t i = 0; i < shape.nodeRing.size(); ++i) {
        const ShapeNode& n = shape.nodeRing[i];
        out << "  " << i << ": inside " << PointText(n.insidePoint) << "  outside " << PointText(n.outsidePoint)
            << "\n";
    }
    return kExitOk;
}

}  // namespace ostravel::cli
