// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the pictures of a change come from: a list with its marks and where
// its changes go on from, and the change pipeline that makes one of its
// pictures the wallpaper. Rows count from 0.

#include "core/util/failure.h"

#include <QObject>
#include <QString>

class ChangeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ChangeSource() override;

    virtual int count() const = 0;
    bool isEmpty() const { return count() == 0; }

    // The row the next change shows, in list order or at random by the marks,
    // kept as the one the following change goes on from; -1 for an empty list.
    virtual int takeNextRow(bool random, quint32 seed) = 0;
    // A row the user chose: marked shown, and the following change goes on
    // from it. Nothing for a row outside the list.
    virtual void takeRow(int row) = 0;
    // The picture of a row: its file or its address.
    virtual QString picture(int row) const = 0;

    // Hands the picture of a row to the change pipeline. False, with nothing
    // started, when it refuses; changeEnded follows an accepted change.
    virtual bool startChange(int row, bool screenSaverRun) = 0;
    // The pipeline runs a change (for the internet, its download included).
    virtual bool isBusy() const = 0;

    // Before a scheduled change: a look at where the pictures come from that
    // costs no walk. What it finds (a folder gone) is for the user to hear;
    // the change goes on from what is left.
    virtual Failure checkBeforeChange() { return {}; }
    // What to tell the user when the list has no picture to change to.
    virtual Failure emptyListFailure() const { return {}; }
    // A row whose picture could not be shown: marked shown, so that the next
    // changes pass it by.
    virtual void markShown(int row) { Q_UNUSED(row); }

Q_SIGNALS:
    // A change of this source has ended, well or not.
    void changeEnded(bool ok, const Failure& failure);
};
