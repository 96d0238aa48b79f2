#pragma once
// Tessorin's window: pick a folder of pictures in the disk browser, fill in
// the site address, prefix and name, and make the pack list and its contact
// sheet; two test buttons make both in Tessorin's own folder and open them,
// and a tool button opens the folder renamer.

#include "core/creator/contactsheet.h"
#include "core/browser/filelist.h"

#include <QFutureWatcher>
#include <QMessageBox>
#include <QWidget>

#include <functional>

class QzBrowseDisk2;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The window's dealings with the user and the desktop, replaceable in tests.
struct CreatorPrompts
{
    // OK/Cancel question, Cancel the default; true for OK.
    std::function<bool(QWidget* owner, const QString& title, const QString& text)> askOkCancel;
    std::function<void(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text)> tell;
    // Opens a file with the desktop's default program.
    std::function<bool(const QString& path)> open;
    // Shows the folder renamer modally.
    std::function<void(QWidget* owner, const QString& folder, const QString& pattern)> renameFolder;

    static CreatorPrompts standard();
};

class wlpCREATE : public QWidget
{
    Q_OBJECT

public:
    // creatorFolder: where "Tessorin.save" and the test outputs go; empty
    // resolves it (TESSORIN_HOME, the program's folder when it holds a
    // "Tessorin.save", else the per-user data folder).
    explicit wlpCREATE(const QString& creatorFolder = {}, QWidget* parent = nullptr);
    ~wlpCREATE() override;

    QString creatorFolder() const { return m_creatorFolder; }
    void setPrompts(CreatorPrompts prompts);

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
    void testSheet();
    void openRenamer();
    void setBusy(bool busy);
    void finishWork();
    void showProgress(int done, int total);
    QString formatted(qint64 n) const;

    QString m_creatorFolder;
    QString m_savePath;
    CreatorPrompts m_prompts;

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

    QString m_filFolder;
    QString m_filPattern;
    QList<FolderFile> m_fil;

    bool m_busy = false;
    bool m_saved = false;
    QFutureWatcher<SheetResult>* m_sheetWatcher = nullptr;
};
