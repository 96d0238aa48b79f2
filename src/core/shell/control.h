// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Control of a running Parvela from another process: the command line, a
// keyboard shortcut or a script. The running program listens on a local
// socket named after its appFolder; a client sends one command word on one
// line and reads one answer line back:
//
//   request:  "<command>\n"            (change, favourite, show, toggle-auto,
//                                       quit, status)
//   answer:   "ok <text>\n" or "error <text>\n"
//
// The socket is reachable only by the user who runs the program: it lives in
// that user's runtime folder (or in appFolder) with mode 0600.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace control {

// The commands a running Parvela answers.
enum class Command
{
    Change,
    Favourite,
    Show,
    ToggleAuto,
    Quit,
    Status
};

// The word that names a command on the wire and, with "--" in front, on the
// command line.
QString commandWord(Command command);
// The command a word names; false for any other word.
bool commandFromWord(const QString& word, Command* command);

// What --status tells about a running Parvela.
struct Status
{
    bool fromTheNet = false;
    bool autoEnabled = false;
    int changeMinutes = 0;
    QDateTime nextChange; // invalid when none is scheduled
    QString picture;      // what the current wallpaper was made from; empty before the first change
    bool changing = false;
    bool autostart = false; // the session starts Parvela
    // Why the last change failed, in the user's language; empty when it did not.
    QString failure;
};
// "source: local folders; automatic: on, every 10 min; next change: 14:05;
// picture: /home/me/Pictures/a.jpg; autostart: off", and after a failure
// "; last change failed: " and the failure as the user reads it.
QString describe(const Status& status);

struct Answer
{
    bool ok = false;
    QString text;
};

// The socket of the Parvela that runs on `appFolder`: a name made from a hash
// of the folder's canonical path, in `runtimeDir` ($XDG_RUNTIME_DIR) when that
// is an existing folder, else in the folder itself. Empty when the path would
// be too long for a local socket.
QString socketPath(const QString& appFolder, const QString& runtimeDir);
// The same, with the runtime folder taken from the environment.
QString socketPath(const QString& appFolder);

} // namespace control

// The running program's end: answers each connection's command through the
// handler, then closes the connection.
class ControlServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<control::Answer(control::Command)>;

    ControlServer(QString socketPath, Handler handler, QObject* parent = nullptr);
    ~ControlServer() override;

    // Starts listening. A socket file left by a program that ended without
    // removing it is replaced: the caller holds the folder's instance lock, so
    // no live Parvela can own it. False, with the reason, when it cannot listen.
    bool listen(QString* error = nullptr);
    QString socketPath() const { return m_path; }

    // Longest request line read; a client that sends more is cut off.
    static constexpr int MaxRequestLength = 64;

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QString m_path;
    Handler m_handler;
    QLocalServer* m_server;
};

// The client's end, blocking: connects, sends `command` and waits for the
// answer. When no Parvela listens, `notRunning` is set and the answer says so.
control::Answer sendControlCommand(const QString& socketPath, control::Command command,
                                   bool* notRunning = nullptr, int timeoutMs = 10000);
