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

class DiskBrowser;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PackMakerWindow : public QWidget
{
    Q_OBJECT

public:
    // creatorFolder: where "Tessorin.save" and the test outputs go; empty
    // resolves it (TESSORIN_HOME, the program's folder when it holds a
    // "Tessorin.save", else the per-user data folder). The window's questions,
    // messages and opened test files, and those of its disk browser and of the
    // renamer it opens, go through `dialogs`.
    explicit PackMakerWindow(const QString& creatorFolder = {},
                             UserDialogs* dialogs = &UserDialogs::system(),
                             QWidget* parent = nullptr);
    ~PackMakerWindow() override;

    QString creatorFolder() const { return m_creatorFolder; }

    void proposeNames(const QString& path);
    void refreshFileList();
    void makePackList(const QString& testName);
    void makeProtectedPackList(const QString& testName);
    // Starts the sheet on a worker; `done` runs on this thread with the result.
    void startContactSheet(const QString& testName, std::function<void(const SheetResult&)> done);

    DiskBrowser* browser() const { return m_browser; }
    // The hidden file list: its folder and files.
    QString listedFolder() const { return m_listedFolder; }
    const QList<FolderFile>& listedFiles() const { return m_listedFiles; }
    bool isBusy() const { return m_busy; }

signals:
    // A make or test action has ended (its message shown or its file opened).
    void workFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void readTessorinSave();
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

    QComboBox* m_patternCombo = nullptr;
    QLabel* m_fileCountLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    DiskBrowser* m_browser = nullptr;
    QLineEdit* m_siteEdit = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_passwordCheck = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QList<QPushButton*> m_buttons;

    // The folder the address and name were last proposed for, and whether the
    // user has typed over either proposal since.
    QString m_proposedFolder;
    bool m_addressTyped = false;
    bool m_nameTyped = false;

    QString m_listedFolder;
    QString m_listedPattern;
    QList<FolderFile> m_listedFiles;

    bool m_busy = false;
    bool m_saved = false;
    QFutureWatcher<SheetResult>* m_sheetWatcher = nullptr;
};
