// ostravel-cli shape-info: the nodes of a tunnel shape file, each with its
// inside and outside point.

#include <cstddef>
#include <ostream>
#include <string>

#include "cli/Commands.h"
#include "shape/ShapeFile.h"
#include "shape/ShapeView.h"
#include "shape/TunnelShape.h"

namespace ostravel::cli {

namespace {

std::string PointText(const Vector3D& p) {
    return "(" + FormatFloat(p.x) + ", " + FormatFloat(p.y) + ", " + FormatFloat(p.z) + ")";
}

}  // namespace

void PrintShapeInfoHelp(std::ostream& out) {
    out << "Usage: " << kProgramName << " shape-info FILE.kvts\n"
        << "\n"
        << "Reads a tunnel shape file and prints its node count and, for every node\n"
        << "in ring order, the inside and the outside point (x, y, z).\n"
        << "\n"
        << "Options:\n"
        << "  -h, --help  show this help\n";
}

int RunShapeInfo(const CommandContext& ctx) {
    const SplitArguments args = SplitArgs(ctx.args);
    if (!args.options.empty())
        return UsageError(ctx.err, "shape-info", "unknown option '" + args.options[0] + "'");
    if (args.positionals.empty()) return UsageError(ctx.err, "shape-info", "missing FILE.kvts");
    if (args.positionals.size() > 1)
        return UsageError(ctx.err, "shape-info", "too many arguments: shape-info reads one shape file");
    const std::string& path = args.positionals[0];

    TunnelShape shape;
    ShapeView view;
    if (Status read = ReadShapeFile(shape, view, path); !read)
        return FileError(ctx.err, kInvalidShapeMessage, read.reason);

    ctx.out << "shape: " << EscapeControls(path) << "\n";
    ctx.out << "nodes: " << shape.nodeRing.size() << "\n";
    for (std::size_t i = 0; i < shape.nodeRing.size(); ++i) {
        const ShapeNode& n = shape.nodeRing[i];
        ctx.out << "  " << i << ": inside " << PointText(n.insidePoint) << "  outside " << PointText(n.outsidePoint)
                << "\n";
    }
    return kExitOk;
}

}  // namespace ostravel::cli
