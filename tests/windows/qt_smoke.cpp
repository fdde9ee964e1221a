// SPDX-License-Identifier: GPL-3.0-or-later
//
// The Qt for Windows at work, in one static executable run under Wine: the
// random numbers and temporary files the program's settings need, with the
// program's own copy of the standard library's Mersenne twister linked
// beside Qt's (the linker keeps one of them for both), a
// window with an OpenGL view and a button, the view's picture read back, a
// click on the button opening the system's file dialog, and the end of the
// session handled as the desktop program handles it (the program's own
// TerminationSignalsWindows.cpp). It prints what it saw, one line each:
//   temporary file made Qt's random generator and a temporary file worked
//   drew R G B          the view's centre pixel after its first frame
//   file dialog shown   the dialog's window was found on the screen
//   ready               waiting for the end of the session
//   asked to close      the session's request reached the window's close
//   still running       the window refused (--refuse-close) and stayed
//   closed              the window closed and the event loop ended
// Exit status 0 when everything it checked was so.

#include <windows.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QRandomGenerator64>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "TerminationSignals.h"

namespace {

void Say(const char* text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void Fail(const char* text) {
    std::fprintf(stderr, "qt_smoke: %s\n", text);
    std::fflush(stderr);
    std::exit(1);
}

class View final : public QOpenGLWidget, protected QOpenGLFunctions {
protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
    void paintGL() override {
        glClearColor(0.2f, 0.6f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

class Window final : public QWidget {
public:
    explicit Window(bool refuseClose) : refuseClose_(refuseClose) {
        setWindowTitle(QStringLiteral("Qt check"));
        auto* layout = new QVBoxLayout(this);
        view = new View;
        view->setMinimumSize(200, 150);
        button = new QPushButton(QStringLiteral("Open..."));
        layout->addWidget(view);
        layout->addWidget(button);
    }
    View* view;
    QPushButton* button;
    bool refuseClose_;

protected:
    void closeEvent(QCloseEvent* event) override {
        Say("asked to close");
        if (refuseClose_) {
            event->ignore();
            refuseClose_ = false;  // the next close is the test's own
            QTimer::singleShot(1500, this, [this] {
                Say("still running");
                close();
            });
            return;
        }
        event->accept();
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // What the program's remembered settings go through: the random names of
    // temporary files. The twister here is this program's own instance of
    // the one Qt's global generator uses; Qt's code must not assume
    // anything of the copy the linker kept.
    {
        std::mt19937 own(static_cast<std::mt19937::result_type>(argc));
        own.discard(700);  // past its first block, so that it has run its refill
        const quint64 a = QRandomGenerator64::global()->generate(), b = QRandomGenerator64::global()->generate();
        if (a == b || own() == 0) Fail("the random generators gave nothing");
        QTemporaryFile file;
        if (!file.open()) Fail("no temporary file could be made");
        Say("temporary file made");
    }
    const bool refuseClose = argc > 1 && std::string_view(argv[1]) == "--refuse-close";
    Window window(refuseClose);
    if (!ostravel::CloseWindowsOnTermination(&app, [] { Fail("the session allowed no questions"); }))
        Fail("the end of the session could not be handled");

    QFileDialog dialog(&window, QStringLiteral("Open a track"));
    QObject::connect(window.button, &QPushButton::clicked, &dialog, [&dialog] { dialog.open(); });

    bool checked = false;
    QObject::connect(window.view, &QOpenGLWidget::frameSwapped, &window, [&] {
        if (checked) return;
        checked = true;
        const QImage picture = window.view->grabFramebuffer();
        const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        std::printf("drew %d %d %d\n", c.red(), c.green(), c.blue());
        std::fflush(stdout);
        if (std::abs(c.red() - 51) > 2 || std::abs(c.green() - 153) > 2 || std::abs(c.blue() - 102) > 2)
            Fail("the view's picture is not its clear colour");
        QTest::mouseClick(window.button, Qt::LeftButton);
        // The system's dialog runs on a thread of its own; its window has
        // the dialog's title once it is up.
        auto* poll = new QTimer(&window);
        int tries = 0;
        QObject::connect(poll, &QTimer::timeout, &window, [&, poll]() mutable {
            if (FindWindowW(nullptr, L"Open a track")) {
                poll->stop();
                Say("file dialog shown");
                dialog.reject();
                Say("ready");
            } else if (++tries > 300) {
                Fail("the file dialog did not show");
            }
        });
        poll->start(100);
    });
    window.show();
    const int status = app.exec();
    Say("closed");
    return status;
}
