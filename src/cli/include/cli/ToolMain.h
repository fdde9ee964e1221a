#pragma once

namespace ostravel::cli {

class PreviewDrawer;

// The whole tool: parses the command line (UTF-8 on every system), runs the
// command and returns the exit code, everything printed escaped for the
// terminal. The preview command draws with drawer; without one it hands
// itself over to the preview program.
int RunTool(int argc, char** argv, const PreviewDrawer* drawer);

}  // namespace ostravel::cli
