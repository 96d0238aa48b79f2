// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// SettingsWindow, Parvela's settings window: shows and edits the SettingsModel, lays
// itself out in twips at any size, and turns the user's keys, buttons, right
// clicks and list actions into requests that the program's controller acts
// on. The controller speaks to it in intents; its controls stay its own.

#include <functional>
#include <QImage>
#include <QMainWindow>
#include <QPoint>

#include "core/lang/languagefiles.h"
#include "core/settings/settingsmodel.h"
#include "gui/common/userdialogs.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QTreeView;
class Clock;
class FolderListController;
class FolderListModel;
class ImageListActions;
class ImageListModel;
class MainStatusBar;
class NetImageListModel;
class NetListActions;
class NetPackListModel;

class SettingsWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The window's questions, pickers and opened files, and those of the
    // lists and viewers it owns, go through `dialogs`.
    explicit SettingsWindow(SettingsModel* model, UserDialogs* dialogs = &UserDialogs::system(),
                            QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsModel* settings() const { return m_model; }

    // The window's layout, as on every resize; also run after the source switch.
    void layoutWindow();
    // The local lists show these models and get their mouse actions: the
    // folder list its menu and picker, the picture list its sorting,
    // double-click and viewer. Their requests reach the controller through
    // folderList() and imageActions().
    void attachLocalLists(FolderListModel* folders, ImageListModel* images);
    FolderListController* folderList() const { return m_folderList; }
    ImageListActions* imageActions() const { return m_imageActions; }
    // The internet lists show these models and get their mouse actions;
    // `sheetAddress` gives a pack row's contact-sheet address for its preview.
    void attachNetLists(NetPackListModel* packs, NetImageListModel* pictures,
                        std::function<QString(int)> sheetAddress);
    NetListActions* netActions() const { return m_netActions; }
    // fitColumns on both internet lists.
    void fitNetLists();
    // Where a box asked for by this window puts its top-left corner: 144
    // twips right of and below the window's own corner.
    QPoint promptCorner() const;
    // fitColumns on both local lists.
    void fitLocalLists();
    // While the lists are counted or rebuilt: both hidden, the busy indicator
    // shown and running; afterwards as they were, the columns fitted again.
    void showListsBusy(bool busy);
    // While a picture downloads: the busy indicator shown and running.
    void showDownloadBusy(bool busy);
    // The picture at this 0-based row of the local list becomes the current
    // entry, scrolled into view.
    void selectPicture(int row);
    // Status panel 1, and the busy indicator kept in panel 2.
    void setStatusText(const QString& text);
    // The last failure, above the status bar's panels until it is cleared
    // (an empty text); the window grows by its row meanwhile.
    void setFailureText(const QString& text);
    QString failureText() const;
    void placeBusyIndicator();
    // Where the status bar's clock panels take the time from.
    void setClock(const Clock* clock);
    // Shows a picture in the window's image viewer (showPictureViewer).
    void showInViewer(const QString& path);
    // The window's secondary windows: the image viewer and any preview
    // loader, whose transfer is given up.
    void closeViewers();
    // The listed controls take the button-face colour of the current scheme.
    void applyButtonFaceColours();
    // Enables or disables the interval controls m_intervalLabel and m_intervalCombo together.
    void enableIntervalControls(bool on);
    // Near the bottom-right corner of the primary screen's available area.
    void placeAtBottomRight();

    // applyLanguageFile's part on this window: the captions, column headers, hover
    // texts, list menus and messages the file gives; every other text stays.
    void applyLanguage(const LanguageTexts& texts);
    // HoverTexts: the hover pair of each control, empty until a file gives one.
    const HoverTexts& hoverTexts() const { return m_hoverTexts; }
    // Removes the hover balloon: the hidden m_balloonSink takes it over, so the
    // next control the pointer reaches gets a fresh one.
    void resetHoverBalloon();

    // The line beside the folder buttons, also written to status panel 1:
    // how to add a folder (a first start), or that a folder just added must
    // be ticked before its pictures are used. It stays until the folders
    // change otherwise.
    enum class FolderHint
    {
        None,
        AddFolder,
        TickNewFolder
    };
    void showFolderHint(FolderHint hint);
    FolderHint folderHint() const { return m_folderHint; }

    // Set before a close that must end the program rather than hide the window.
    void setExitRequested(bool on) { m_exitRequested = on; }
    bool exitRequested() const { return m_exitRequested; }

Q_SIGNALS:
    void hideRequested();
    void exitClosing();
    void changeNowRequested();
    void saveRequested();
    void webPageRequested();
    void trayMenuRequested(QPoint globalPos);
    void calendarDialogRequested();
    void folderMenuRequested(QPoint globalPos);
    void hoverReset();
    // The user chose or committed an interval, even one equal to the current
    // value: the next change time is computed again from now.
    void intervalChosen();
    // m_saveDownloadButton: a left press keeps the last download, any other opens
    // Parvela's folder.
    void saveDownloadRequested();
    void appFolderRequested();
    // The image viewer was asked to keep its picture as a favourite.
    void favouriteRequested(const QImage& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrames(QWidget* background);
    void buildTabs(QWidget* background);
    void buildButtons(QWidget* background);
    void buildFolderButtons();
    void buildHiddenHelpers(QWidget* background);
    void refreshFolderHint();
    // The dual-screen switch's words: its tooltip and accessible name.
    void setDualScreenText(const QString& text);
    void placeFolderRow(double listWidth);
    // After an addition: the new, unticked folder is the one to tick.
    void onFolderAdded(const QString& path, qint64 count);
    void onFoldersChanged();
    void connectControls();

    void refreshField(SettingsModel::Field field);
    // The save button, enabled and default, and a "*" before the title while
    // the settings have changes not yet saved.
    void refreshUnsaved();
    void refreshAll();
    void refreshMinutes();
    void refreshEnabled();
    void commitTypedMinutes();

    bool handleKey(const QKeyEvent* key);
    bool handleRightPress(QWidget* target, const QMouseEvent* mouse);
    bool isTrayMenuArea(const QWidget* target) const;
    bool isHoverResetArea(const QWidget* target) const;
    // The control with hover help that `target` is, or null.
    QWidget* hoverControl(QWidget* target) const;
    void showHover(QWidget* control);

    SettingsModel* m_model;
    UserDialogs* m_dialogs;
    // The title without the unsaved-changes mark.
    QString m_title = QStringLiteral("Parvela");

    // The controls, named as the rest of the program knows them; each one's
    // object name is that name, "(i)" added for the items of an array.
    QGroupBox* m_frames[4] = {};
    QWidget* m_sourcePanel = nullptr;
    QWidget* m_layoutPanel = nullptr;
    QWidget* m_sequencePanel = nullptr;
    QWidget* m_picturePanel = nullptr;

    QRadioButton* m_sourceButtons[2] = {};
    QCheckBox* m_keepDownloadsCheck = nullptr;
    QPushButton* m_saveDownloadButton = nullptr;

    QRadioButton* m_layoutButtons[5] = {}; // item 4, "ripristina", is never shown
    QCheckBox* m_dualScreenCheck = nullptr;
    QLabel* m_dualScreenPicture = nullptr; // two small screens above the switch

    QCheckBox* m_autoCheck = nullptr;
    QLabel* m_intervalLabel = nullptr;
    QComboBox* m_intervalCombo = nullptr;
    QCheckBox* m_randomCheck = nullptr;

    QCheckBox* m_calendarCheck = nullptr;
    QLabel* m_monthsLabel = nullptr;
    QComboBox* m_monthsCombo = nullptr;
    QCheckBox* m_changeOnStartCheck = nullptr;
    QCheckBox* m_quitAfterChangeCheck = nullptr;

    QGroupBox* m_tabFrames[2] = {};
    QTreeView* m_folderView = nullptr;
    QTreeView* m_localPictureView = nullptr;
    QTreeView* m_packView = nullptr;
    QTreeView* m_netPictureView = nullptr;
    // Under the folder list: its visible add and remove, and the hint line.
    QPushButton* m_addFolderButton = nullptr;
    QPushButton* m_removeFolderButton = nullptr;
    QLabel* m_folderHintLabel = nullptr;
    FolderHint m_folderHint = FolderHint::None;
    QString m_tickFolderPath; // the folder TickNewFolder speaks of
    // Texts from the language file; built-in until one supplies them.
    struct FolderHintTexts
    {
        QString addFolder = QStringLiteral(
            "Aggiungi una cartella di immagini con «aggiungi...»."); // msgADDFOLDERhint
        QString tickNewFolder =
            QStringLiteral("Spunta la nuova cartella per usarne le immagini."); // msgTICKFOLDERhint
    } m_folderHintTexts;

    QPushButton* m_changeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_webPageButton = nullptr;
    MainStatusBar* m_statusBar = nullptr;

    // File-name caption switch and corner buttons: held, never shown here.
    QCheckBox* m_fileNameCheck = nullptr;
    QLabel* m_cornerLabel = nullptr;
    QWidget* m_cornerPanel = nullptr;
    QRadioButton* m_cornerButtons[4] = {};

    // The hover balloon's anchor when none is wanted: never shown.
    QWidget* m_balloonSink = nullptr;
    HoverTexts m_hoverTexts;
    QList<QWidget*> m_hoverControls;
    // The element of each option group last hovered (-1: none yet).
    int m_sourceHovered = -1;
    int m_layoutHovered = -1;

    FolderListController* m_folderList = nullptr;
    ImageListActions* m_imageActions = nullptr;
    NetListActions* m_netActions = nullptr;
    bool m_listsBusy = false;
    bool m_downloadBusy = false;

    QWidget* m_background = nullptr;
    QButtonGroup* m_sourceGroup = nullptr;
    QButtonGroup* m_layoutGroup = nullptr;
    QButtonGroup* m_cornerGroup = nullptr;
    bool m_exitRequested = false;
};
