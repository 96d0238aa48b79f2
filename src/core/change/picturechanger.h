// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// "Change now": the current source (the local list, or the net list when the
// internet is chosen) gives its next picture, and the change pipeline makes
// it the wallpaper. One change at a time, whichever source it comes from: a
// request while one runs chooses, marks and starts nothing. Rows count from 0.

#include "core/util/failure.h"

#include <QObject>

#include <functional>

class ChangeSource;
class SettingsModel;

class PictureChanger : public QObject
{
    Q_OBJECT
public:
    PictureChanger(const SettingsModel* settings, ChangeSource* local, ChangeSource* net,
                   QObject* parent = nullptr);

    ChangeSource& localSource() const { return *m_local; }
    ChangeSource& netSource() const { return *m_net; }
    // The net source when the settings choose the internet, else the local one.
    ChangeSource& currentSource() const;

    // A change of either source runs (for the internet, its download included).
    bool isChanging() const;

    // Takes the current source's next picture and starts its change. False,
    // with nothing chosen, while a change runs or when the list is empty (the
    // failure then says what to do). A local picture that cannot be read or
    // decoded is marked shown and the next one is tried, up to MaxAttempts.
    bool changeNow(bool screenSaverRun = false);
    static constexpr int MaxAttempts = 10;
    // The user chose this row of a source's list (a double-click): it becomes
    // where that list goes on from, is marked shown and is applied. False,
    // with nothing marked, while a change runs or for a row outside the list.
    bool applyRow(ChangeSource& source, int row, bool screenSaverRun = false);

    // Takes the place of the sources' change pipelines: tests watch which
    // picture goes without a desktop or a server. True means accepted; the
    // change then runs until its source tells of its end (changeEnded).
    using Pipeline = std::function<bool(ChangeSource& source, int row, bool screenSaverRun)>;
    void setPipeline(Pipeline pipeline) { m_pipeline = std::move(pipeline); }

    // What the user is to hear about the last change: why it failed, or,
    // after one that worked, the broken picture it passed by or the folder
    // it found gone. Nothing after a change that met no trouble.
    const Failure& failure() const { return m_failure; }
    // A failure found outside a change (a folder the list could not read):
    // told in the same place, until a change goes well.
    void tellFailure(const Failure& failure) { setFailure(failure); }

Q_SIGNALS:
    // A picture is about to go to the pipeline: where its list goes on from
    // is worth keeping now.
    void pictureChosen(ChangeSource* source, int row);
    // A change has been accepted by the pipeline, and later has ended.
    void changeStarted();
    void changeEnded(bool ok);
    void failureChanged(const Failure& failure);

private:
    bool start(ChangeSource& source, int row, bool screenSaverRun);
    void onSourceEnded(ChangeSource* source, bool ok, const Failure& failure);
    void setFailure(const Failure& failure);

    const SettingsModel* m_settings;
    ChangeSource* m_local;
    ChangeSource* m_net;
    Pipeline m_pipeline;
    // A change started here runs; a pipeline of a test is not busy itself.
    bool m_running = false;
    Failure m_failure;
    // The change under way: its row, whether it may pass on to the next
    // picture (a scheduled change, not the user's own choice), how many
    // pictures it has tried, the last one it passed by and what the look
    // before it found.
    int m_row = -1;
    bool m_mayPassOn = false;
    bool m_screenSaverRun = false;
    int m_attempts = 0;
    Failure m_passedBy;
    Failure m_notice;
};
