// ostravel-cli: the headless companion of the Ostravel desktop tool. It reads
// and writes the same files through the same core library, without a window
// (and without loading Qt or OpenGL: the preview command draws in a program
// of its own).

#include "cli/ToolMain.h"

int main(int argc, char** argv) { return ostravel::cli::RunTool(argc, argv, nullptr); }
