#pragma once

#include <functional>

class QObject;

namespace ostravel {

// Makes the system's requests to end the program end it the way closing its
// windows does: every window is closed, the event loop ends and main returns
// normally. Call once, before the event loop runs; what it sets up belongs
// to owner. Returns false when that could not be set up (the requests then
// keep their default effect).
//
// Linux: SIGTERM (the session ending, or `kill`) and SIGINT (Ctrl+C in a
// terminal). Nobody is left to answer a question, so beforeClosing, when
// given, runs first (the main window then knows that the session ends and
// asks nothing). The signal handler only writes a byte into a pipe; the
// event loop reads it.
//
// Windows: the session ending (WM_QUERYENDSESSION, which Qt passes on as
// QGuiApplication::commitDataRequest). Windows lets a program ask before it
// goes, so the windows close as if the user closed them, asking about
// unsaved changes; a window that stays open (the user cancelled) cancels
// the end of the session. beforeClosing runs only where the session allows
// no questions.
bool CloseWindowsOnTermination(QObject* owner, std::function<void()> beforeClosing = {});

}  // namespace ostravel
