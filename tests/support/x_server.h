#pragma once

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A private X server (Xvfb) for tests that need a real desktop: window titles as a window
// manager reads them, the keyboard's Caps Lock. isRunning() is false where Xvfb is missing.
// Made before the application object, so the program can be started on it. It is asked for a
// Turkish Q keyboard, as our users' desktops have (a server may keep its own layout).
class XServer {
public:
    explicit XServer(const char* screen = "1280x1024x24")
    {
        const QByteArray xvfb = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        int ready[2];
        if (xvfb.isEmpty() || ::pipe(ready) != 0)
            return;
        // Xvfb picks a free display and writes its number to the pipe once it takes clients.
        // -noreset: setxkbmap is its first client, and a server that resets when its last
        // client leaves would refuse the test's own connection for a moment.
        const QByteArray fd = QByteArray::number(ready[1]);
        const char* argv[] = { xvfb.constData(), "-displayfd", fd.constData(), "-nolisten", "tcp", "-noreset",
            "-screen", "0", screen, nullptr };
        if (::posix_spawn(&m_pid, xvfb.constData(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        ::close(ready[1]);
        pollfd wait { ready[0], POLLIN, 0 };
        char number[16] = {};
        if (m_pid > 0 && ::poll(&wait, 1, 15000) == 1 && ::read(ready[0], number, sizeof(number) - 1) > 0)
            m_display = u':' + QString::fromLatin1(number).trimmed();
        ::close(ready[0]);
        if (!m_display.isEmpty())
            setKeyboardLayout("tr");
    }
    ~XServer()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }

private:
    bool setKeyboardLayout(const char* layout)
    {
        const QByteArray setxkbmap = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("setxkbmap")));
        if (setxkbmap.isEmpty())
            return false;
        const QByteArray display = m_display.toLatin1();
        const char* argv[] = { setxkbmap.constData(), "-display", display.constData(), "-layout", layout, nullptr };
        pid_t pid = -1;
        int status = 0;
        if (::posix_spawn(&pid, setxkbmap.constData(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            return false;
        return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t m_pid = -1;
    QString m_display;
};
