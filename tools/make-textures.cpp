// make-textures OUTPUT_FOLDER writes the sample texture pictures into
// OUTPUT_FOLDER/textures (samples/textures holds its output, committed).

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

#include "BrickTexture.h"

// Makes the folder first, since QImage::save creates none, then renders the bricks in memory and
// saves them; exits with 2 on a wrong argument count, 1 on a failed step.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-textures OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("textures"));
    // mkpath also succeeds when the folder already exists, so the tool can be rerun.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-textures: cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString bricks = QDir(folder).filePath(QStringLiteral("bricks.png"));
    // PNG is lossless: the low quality number 9 asks Qt for strong compression and leaves the
    // pixels unchanged.
    if (!ostravel::tools::MakeBrickTexture().save(bricks, "PNG", 9)) {
        std::fprintf(stderr, "make-textures: cannot write %s\n", qPrintable(bricks));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(bricks));
    return 0;
}
