// SIGTERM and SIGINT through a pipe the event loop reads (Linux).
#include "TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QApplication>
#include <QSocketNotifier>

namespace ostravel {

namespace {

// The pipe's write end. A signal handler can reach nothing but such a
// variable, which is why this one descriptor lives at file level.
volatile std::sig_atomic_t signalPipeWriteEnd = -1;

extern "C" void OnTerminationSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request to close; nothing is lost.
    [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

bool CloseWindowsOnTermination(QObject* owner, std::function<void()> beforeClosing) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    signalPipeWriteEnd = ends[1];

    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readEnd = ends[0], beforeClosing = std::move(beforeClosing)] {
        char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        if (beforeClosing) beforeClosing();
        // Closing a modal dialog ends its own event loop as a cancel would;
        // quit then ends the rest, whatever window was left open.
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT}) {
        if (::sigaction(signal, &action, nullptr) != 0) return false;
    }
    return true;
}

}  // namespace ostravel
