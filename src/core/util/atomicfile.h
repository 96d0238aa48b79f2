// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Files replaced in one step: the new bytes go to a temporary file beside the
// old one, which takes the file's name only once every byte is written. A
// failure, or the process dying on the way, leaves the old file whole.

#include "core/util/failure.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class AtomicFile final : public QSaveFile
{
public:
    explicit AtomicFile(const QString& path);

    // Opens the temporary file for writing; false with failure() set.
    bool begin();
    // Puts what was written in place of the file; false with failure() set,
    // and the old file as it was.
    bool finish();
    // Gives the write up, for a failure of the caller's own (an encoder's):
    // `why` becomes the failure unless a write failed first.
    void abandon(const QString& why);

    // "cannot write PATH: REASON", the reason in the system's words (no room
    // left, permission denied, no such folder): the first failure met.
    QString failure() const;
    // The same as a FileNotWritten failure, for the user to be told.
    Failure writeFailure() const;

protected:
    // A write the system took only in part fails: Qt passes it on as a short
    // count, with no error and no reason.
    qint64 writeData(const char* data, qint64 len) override;

private:
    void noteFailure(int savedErrno);

    QString m_reason;
};

// Replaces the file at path with `bytes` in one step: on any failure the old
// file stays whole and `error` says why.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
