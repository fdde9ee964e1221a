#pragma once

#include <functional>

class QObject;

namespace ostravel {

// Makes SIGTERM (the session ending, or `kill`) and SIGINT (Ctrl+C in a
// terminal) end the program the way closing its windows does: every window
// is closed, the event loop ends and main returns normally. The signal
// handler only writes a byte into a pipe; the event loop reads it. Call once,
// before the event loop runs; the pipe's reader belongs to owner.
// beforeClosing, when given, runs first (the main window then knows that the
// session ends and asks nothing). Returns false when the pipe or the
// handlers could not be set up (the signals then keep their default effect).
bool CloseWindowsOnTermination(QObject* owner, std::function<void()> beforeClosing = {});

}  // namespace ostravel
