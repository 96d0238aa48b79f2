// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/shell/control.h"

#include "core/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/un.h>

#include <array>
#include <utility>

namespace control {
namespace {

// Pairs a command with the word that names it on the wire; kWords is the one table that both
// commandWord and commandFromWord search.
struct Word
{
    Command command;
    const char* word;
};

// Holds one row per Command value, searched linearly, so row order does not matter; a command
// without a row gets an empty word from commandWord and is answered "unknown command" by the
// server.
constexpr std::array<Word, 6> kWords{{
    {Command::Change, "change"},
    {Command::Favourite, "favourite"},
    {Command::Show, "show"},
    {Command::ToggleAuto, "toggle-auto"},
    {Command::Quit, "quit"},
    {Command::Status, "status"},
}};

// sun_path holds the path and its terminating zero.
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// Counts the path's bytes in the file-name encoding, not its characters, so a name with multibyte
// characters runs out of room sooner; the empty result is the "too long" signal that socketPath
// and ControlServer::listen check for.
QString fits(const QString& path)
{
    return QFile::encodeName(path).size() <= kMaxSocketPath ? path : QString();
}

// Trimming drops the newline, so "ok\n" gives ok with empty text, "ok done" gives "done" and
// "error busy" gives "busy"; "okay" or a bare "error" fall through to the not-understood answer.
Answer parseAnswer(const QByteArray& line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (text.startsWith(QLatin1String("ok ")) || text == QLatin1String("ok"))
        return {true, text.mid(3)};
    if (text.startsWith(QLatin1String("error ")))
        return {false, text.mid(6)};
    return {false, QStringLiteral("Parvela gave an answer this program does not understand")};
}

} // namespace

// Returns an empty string for a command that has no row in kWords.
QString commandWord(Command command)
{
    for (const Word& w : kWords) {
        if (w.command == command)
            return QString::fromLatin1(w.word);
    }
    return {};
}

// The match is exact and case-sensitive; `command` must not be null, and it is left untouched when
// no word matches.
bool commandFromWord(const QString& word, Command* command)
{
    for (const Word& w : kWords) {
        if (word == QLatin1String(w.word)) {
            *command = w.command;
            return true;
        }
    }
    return false;
}

// The next change is shown only when automatic mode is on and a time is set, so with changeMinutes
// 10 and no time scheduled the text reads "automatic: on, every 10 min; next change: none".
QString describe(const Status& status)
{
    QString text = QStringLiteral("source: %1; automatic: ")
                       .arg(status.fromTheNet ? QStringLiteral("internet lists")
                                              : QStringLiteral("local folders"));
    text += status.autoEnabled ? QStringLiteral("on, every %1 min").arg(status.changeMinutes)
                               : QStringLiteral("off");
    text += QStringLiteral("; next change: ");
    text += status.autoEnabled && status.nextChange.isValid()
                ? status.nextChange.toString(QStringLiteral("HH:mm"))
                : QStringLiteral("none");
    text += QStringLiteral("; picture: ");
    text += status.picture.isEmpty() ? QStringLiteral("none yet") : status.picture;
    if (status.changing)
        text += QStringLiteral("; a change is under way");
    text +=
        status.autostart ? QStringLiteral("; autostart: on") : QStringLiteral("; autostart: off");
    if (!status.failure.isEmpty())
        text += QStringLiteral("; last change failed: ") + status.failure;
    return text;
}

QString socketPath(const QString& appFolder, const QString& runtimeDir)
{
    // canonicalFilePath is empty for a folder that does not exist yet, so the cleaned absolute
    // path stands in; both spellings of an existing folder then hash the same and share one
    // socket.
    QString folder = QFileInfo(appFolder).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(appFolder).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex();
    // The runtime folder is used only when it is absolute and exists; a name there that is too
    // long falls back to the app folder, and that one may in turn come back empty.
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) &&
        QFileInfo(runtimeDir).isDir()) {
        // Only the first 16 hex digits of the SHA-256 go into the name, which keeps it short for
        // sun_path.
        const QString inRuntime = fits(
            QDir(runtimeDir)
                .filePath(
                    QStringLiteral("parvela-%1.socket").arg(QString::fromLatin1(hash.left(16)))));
        if (!inRuntime.isEmpty())
            return inRuntime;
    }
    return fits(folder + QStringLiteral("/Parvela.socket"));
}

QString socketPath(const QString& appFolder)
{
    // When XDG_RUNTIME_DIR is unset, the empty string makes the overload put the socket in the app
    // folder.
    return socketPath(appFolder, qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

} // namespace control

// The QLocalServer is a child of this object, so it is deleted with it.
ControlServer::ControlServer(QString socketPath, Handler handler, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath)), m_handler(std::move(handler)),
      m_server(new QLocalServer(this))
{
    // Qt binds the socket in a private folder, makes it the owner's alone and
    // only then moves it to its name, so it is never reachable by others.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ControlServer::onNewConnection);
}

ControlServer::~ControlServer()
{
    m_server->close();
}

bool ControlServer::listen(QString* error)
{
    // An empty path is what fits() returns when the socket name would not fit in sun_path.
    if (m_path.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("no place for the control socket (the folder path is too long)");
        return false;
    }
    // A leftover socket file would make listen fail with the address in use, so it is deleted
    // first.
    QLocalServer::removeServer(m_path);
    if (m_server->listen(m_path)) {
        // Qt leaves it 0700; nothing is ever executed through it.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    if (error)
        *error = m_server->errorString();
    return false;
}

void ControlServer::onNewConnection()
{
    // One newConnection signal can stand for several waiting clients, so the loop takes every
    // pending connection.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each socket is freed once its client disconnects, which happens after every answer.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that arrived before readyRead was connected raise no signal, so they are read at
        // once.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void ControlServer::onReadyRead(QLocalSocket* socket)
{
    // Waits for a whole line; for example, 65 bytes with no newline exceed MaxRequestLength and
    // the client is cut off.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxRequestLength)
            socket->abort();
        return;
    }
    // Reads at most MaxRequestLength + 1 bytes: a 64-byte word and its newline; a longer line
    // comes in cut short, matches no word and gets "unknown command".
    const QByteArray line = socket->readLine(MaxRequestLength + 1).trimmed();
    control::Command command;
    control::Answer answer;
    if (control::commandFromWord(QString::fromUtf8(line), &command)) {
        qCDebug(lcShell) << "control command" << line;
        answer = m_handler(command);
    } else {
        answer = {false, QStringLiteral("unknown command")};
    }
    QString text = answer.text;
    // The client reads up to the first newline, so newlines inside the answer text would cut the
    // answer short.
    text.replace(u'\n', u' ');
    socket->write((answer.ok ? QByteArrayLiteral("ok ") : QByteArrayLiteral("error ")) +
                  text.toUtf8() + '\n');
    socket->flush();
    // Answers exactly one command per connection; disconnectFromServer waits for the pending bytes
    // to be written before it closes.
    socket->disconnectFromServer();
}

control::Answer sendControlCommand(const QString& socketPath, control::Command command,
                                   bool* notRunning, int timeoutMs)
{
    // notRunning is cleared first, so it is true only for the not-running case below.
    if (notRunning)
        *notRunning = false;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        // No socket, or one left behind by a program that has ended.
        if (socket.error() == QLocalSocket::ServerNotFoundError ||
            socket.error() == QLocalSocket::ConnectionRefusedError || socketPath.isEmpty()) {
            if (notRunning)
                *notRunning = true;
            return {false, QStringLiteral("Parvela is not running")};
        }
        return {false,
                QStringLiteral("cannot reach the running Parvela: %1").arg(socket.errorString())};
    }
    socket.write(control::commandWord(command).toUtf8() + '\n');
    socket.flush();
    QByteArray line;
    // Reads until a newline or until more than 4096 bytes have come; each wait may take up to
    // timeoutMs, so the whole wait can be longer, and a server that closes without a newline ends
    // the loop.
    while (!line.endsWith('\n') && line.size() <= 4096) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            break;
        line += socket.readAll();
    }
    if (!line.endsWith('\n'))
        return {false, QStringLiteral("Parvela did not answer")};
    return control::parseAnswer(line);
}
