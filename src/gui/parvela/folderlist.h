// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The folder list's actions: adding a folder through the folder picker (only
// one that holds JPEG pictures), removing the selected one after a question,
// the popup menu, and a rebuild of the picture list after every change of
// which folders are in use.

#include "core/lang/languagefiles.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include "gui/common/userdialogs.h"

class FolderListModel;
class QMenu;
class QAction;
class QTreeView;
class SettingsModel;

class FolderListController : public QObject
{
    Q_OBJECT
public:
    // Texts from the language file; empty until one supplies them.
    struct Texts
    {
        QString addFolderPrompt; // "addFOLDERrequest"
        QString noImagesText;    // "addFOLDERms"
        QString noImagesTitle;   // "addFOLDERmt"
        QString hoverText;       // "lvwELEms"
        QString hoverTitle;      // "lvwELEmt"
        QString removeTitle =
            QStringLiteral("Elimina una cartella per gli sfondi"); // "delFOLDERmt"
        QString removeQuestion =
            QStringLiteral("Eliminare la cartella selezionata dall'elenco?"); // "delFOLDERms"
        LanguageTexts language; // the whole file, for failures (failureText)
    };

    // The folder picker, the removal question and the no-pictures message go
    // through `dialogs`.
    FolderListController(SettingsModel* settings, FolderListModel* model, QTreeView* view,
                         UserDialogs* dialogs = &UserDialogs::system(), QObject* parent = nullptr);

    void setTexts(const Texts& texts) { m_texts = texts; }
    const Texts& texts() const { return m_texts; }

    // addFolder: asks for a folder, counts its JPEG pictures off the
    // window's thread, adds it (unticked) or refreshes its count, or refuses
    // it with a message when it holds none; then the picture list is rebuilt.
    void addFolder();
    // removeSelectedFolder: removes the entry last pressed, after a question.
    void removeSelectedFolder();
    // The same for the entry at `row` (the list's current one, for the
    // window's remove button); nothing when there is none.
    void removeFolder(int row);

    // The row of the entry last pressed; -1 when the press hit none.
    int selectedFolderRow() const { return m_selected; }
    const QString& lastFolder() const { return m_lastFolder; }
    QMenu* menu() const { return m_menu; }

    // The hover title: title + " (" + ticked + "/" + all + ")".
    QString hoverTitle() const;

Q_SIGNALS:
    void rebuildRequested();
    // Around the JPEG count, with the same effects as a rebuild.
    void countStarted();
    void countFinished();
    // The folder has been counted and the list updated (or the folder refused).
    void folderAdded(const QString& path, qint64 count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishAdding(const QString& path, qint64 count);
    QWidget* dialogOwner() const;

    SettingsModel* m_settings;
    FolderListModel* m_model;
    QPointer<QTreeView> m_view;
    QMenu* m_menu = nullptr;
    QAction* m_addAction = nullptr;
    QAction* m_removeAction = nullptr;
    Texts m_texts;
    int m_selected = -1;
    QString m_lastFolder;
    bool m_counting = false;
    UserDialogs* m_dialogs;
};
