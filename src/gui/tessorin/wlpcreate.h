// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Tessorin's window: pick a folder of pictures in the disk browser, fill in
// the site address, prefix and name, and make the pack list and its contact
// sheet; two test buttons make both in Tessorin's own folder and open them,
// and a tool button opens the folder renamer.

#include "core/browser/filelist.h"
#include "core/creator/contactsheet.h"
#include "core/creator/packmaker.h"
#include "gui/common/userdialogs.h"

#include <QFutureWatcher>
#include <QWidget>

#include <functional>

class QzBrowseDisk2;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class wlpCREATE : public QWidget
{
    Q_OBJECT

public:
    // creatorFolder: where "Tessorin.save" and the test outputs go; empty
    // resolves it (TESSORIN_HOME, the program's folder when it holds a
    // "Tessorin.save", else the per-user data folder). The window's questions,
    // messages and opened test files, and those of its disk browser and of the
    // renamer it opens, go through `dialogs`.
    explicit wlpCREATE(const QString& creatorFolder = {},
                       UserDialogs* dialogs = &UserDialogs::system(), QWidget* parent = nullptr);
    ~wlpCREATE() override;

    QString creatorFolder() const { return m_creatorFolder; }

    void setNAME(const QString& path);
    void filREFRESH();
    void creaWLP(const QString& testName);
    void creaWLPpswd(const QString& testName);
    // Starts the sheet on a worker; `done` runs on this thread with the result.
    void creaJPEG(const QString& testName, std::function<void(const SheetResult&)> done);

    QzBrowseDisk2* browser() const { return m_browser; }
    // The hidden file list: its folder and files.
    QString listedFolder() const { return m_filFolder; }
    const QList<FolderFile>& listedFiles() const { return m_fil; }
    bool isBusy() const { return m_busy; }

signals:
    // A make or test action has ended (its message shown or its file opened).
    void workFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void readSAVE();
    void saveSettings();
    void makePack(const QString& testName, bool protectedPack);
    // Says why the pack may not be written, or asks before replacing one;
    // true to go on. `published`: the real pack, not the test one.
    bool packMayBeWritten(const PackJob& job, bool published);
    void proposeAgain();
    void testSheet();
    void openRenamer();
    void setBusy(bool busy);
    void finishWork();
    void showProgress(int done, int total);
    QString formatted(qint64 n) const;

    QString m_creatorFolder;
    QString m_savePath;
    UserDialogs* m_dialogs;

    QComboBox* m_cmbEXT = nullptr;
    QLabel* m_lblFILES = nullptr;
    QLabel* m_lblSIZE = nullptr;
    QzBrowseDisk2* m_browser = nullptr;
    QLineEdit* m_txtPRE = nullptr;
    QLineEdit* m_txtURL = nullptr;
    QLineEdit* m_txtPREFIX = nullptr;
    QLineEdit* m_txtNOME = nullptr;
    QCheckBox* m_optPSWD = nullptr;
    QLabel* m_lblPSWD = nullptr;
    QLineEdit* m_txtPSWD = nullptr;
    QList<QPushButton*> m_buttons;

    // The folder the address and name were last proposed for, and whether the
    // user has typed over either proposal since.
    QString m_proposedFolder;
    bool m_addressTyped = false;
    bool m_nameTyped = false;

    QString m_filFolder;
    QString m_filPattern;
    QList<FolderFile> m_fil;

    bool m_busy = false;
    bool m_saved = false;
    QFutureWatcher<SheetResult>* m_sheetWatcher = nullptr;
};
