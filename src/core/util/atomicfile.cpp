// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/util/atomicfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

// For the fault tests only: with PARVELA_TEST_PAUSE_BEFORE_RENAME naming a
// marker file, every write stops once its bytes are all in the temporary
// file and before that takes the file's name; it writes the file's path into
// the marker and waits until the marker is removed. The tests kill the
// process there, at the moment a kill does most harm. The variable is read
// once; when it is not set this costs one test of an empty string.
void pauseBeforeRenameForTests(const QString& path)
{
    static const QByteArray marker = qgetenv("PARVELA_TEST_PAUSE_BEFORE_RENAME");
    if (marker.isEmpty())
        return;
    // Written aside and renamed, so the test never reads half a path.
    const QByteArray part = marker + ".part";
    const QByteArray text = QFile::encodeName(path);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written || ::rename(part.constData(), marker.constData()) != 0)
        return;
    const timespec step{0, 2'000'000};
    while (::access(marker.constData(), F_OK) == 0)
        ::nanosleep(&step, nullptr);
}

} // namespace

AtomicFile::AtomicFile(const QString& path) : QSaveFile(path) {}

bool AtomicFile::begin()
{
    errno = 0;
    if (open(QIODevice::WriteOnly))
        return true;
    noteFailure(errno);
    return false;
}

qint64 AtomicFile::writeData(const char* data, qint64 len)
{
    errno = 0;
    const qint64 written = QSaveFile::writeData(data, len);
    if (written == len)
        return written;
    // Taken straight after the write that failed: Qt's own text for it is
    // "Unknown error" when the system took part of the bytes first.
    noteFailure(errno);
    if (written >= 0)
        cancelWriting();
    return -1;
}

bool AtomicFile::finish()
{
    if (!m_reason.isEmpty())
        return false;
    // commit() misses a failure of the last buffered write (a full disk while
    // close() flushes) and would put a cut file in place of the old one: the
    // buffer is flushed and checked first.
    errno = 0;
    if (!flush()) {
        noteFailure(errno);
        return false;
    }
    pauseBeforeRenameForTests(fileName());
    errno = 0;
    if (!commit()) {
        noteFailure(errno);
        return false;
    }
    return true;
}

void AtomicFile::abandon(const QString& why)
{
    if (m_reason.isEmpty())
        m_reason = why;
    cancelWriting();
}

void AtomicFile::noteFailure(int savedErrno)
{
    if (!m_reason.isEmpty())
        return;
    // Qt's text when it has one ("Existing file ... is not writable"), the
    // system's for the error it leaves without.
    const QString qtReason = errorString();
    if (savedErrno != 0 && (error() == QFileDevice::NoError || qtReason.isEmpty() ||
                            qtReason == QIODevice::tr("Unknown error")))
        m_reason = qt_error_string(savedErrno);
    else
        m_reason = qtReason;
}

QString AtomicFile::failure() const
{
    return writeFailure().logText();
}

Failure AtomicFile::writeFailure() const
{
    return Failure::of(FailureCode::FileNotWritten, QDir::toNativeSeparators(fileName()),
                       m_reason.isEmpty() ? QIODevice::tr("Unknown error") : m_reason);
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile out(path);
    if (out.begin() && out.write(bytes) == bytes.size() && out.finish())
        return true;
    if (error)
        *error = out.failure();
    return false;
}
