// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// FileRenamerDialog, the files renamer: a modal tool window of Tessorin that gives
// every listed file of a chosen folder a numbered name (prefix, running
// number, the old name's last four characters).

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/browser/volumes.h"
#include "gui/common/userdialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class FileRenamerDialog : public QDialog
{
    Q_OBJECT
public:
    // Starts on `folder` (its drive chosen in the drive list) with `pattern`
    // ("*.jpg" ...) in the pattern box, placed just below and right of the
    // owner's top-left corner. The question before renaming and the closing
    // message go through `dialogs`.
    FileRenamerDialog(const QString& folder, const QString& pattern, QWidget* owner = nullptr,
                      UserDialogs* dialogs = &UserDialogs::system());

    // Sets the file list's pattern to the pattern box's text and reads the
    // folder again.
    void refreshFileList();

    // The folder the file list shows; setFolder is what opening a folder in
    // the folder list does (a missing folder falls back to its nearest
    // existing parent).
    const QString& folder() const { return m_folder; }
    void setFolder(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void placeBelow(QWidget* owner);
    void driveChosen(int index);
    void showDriveOf(const QString& folder);
    void fillFolderList();
    void renameAll();

    QComboBox* m_driveCombo = nullptr;
    QListWidget* m_folderList = nullptr;
    QComboBox* m_patternCombo = nullptr;
    QListWidget* m_fileList = nullptr;
    QLabel* m_prefixLabel = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QPushButton* m_renameButton = nullptr;

    QList<Volume> m_volumes;
    QString m_folder;
    QStringList m_files; // what fil lists, in its order
    UserDialogs* m_dialogs;
};
