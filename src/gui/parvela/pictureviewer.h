// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// PictureViewer, the image viewer: a small black tool window showing one picture
// fitted to its area. A press on the picture saves it as a favourite, a
// double-click opens it with the desktop's default program, Esc closes it. A
// file it cannot show is named in the window, with the reason, in place of
// the picture.

#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include "gui/common/userdialogs.h"

class QLabel;

class PictureViewer : public QWidget
{
    Q_OBJECT
public:
    // Receives the shown picture, at its full size, to save as a favourite;
    // sounding the beep is its part too.
    using FavouriteSaver = std::function<void(const QImage& picture)>;

    // What the window says when it cannot show a file, in the current
    // language (one set for every viewer: the program speaks one language).
    struct Texts
    {
        // "%1": the file, "%2": the reason.
        QString cannotShow =
            QStringLiteral("Impossibile mostrare l'immagine\n%1\n%2"); // viewFAILEDms
        // "%1": the system's reason.
        QString unreadable = QStringLiteral("il file non si può leggere (%1)"); // viewUNREADABLE
        QString undecodable =
            QStringLiteral("non è un'immagine leggibile, oppure è danneggiata"); // viewUNDECODABLE
    };
    static void setTexts(const Texts& texts);
    static const Texts& texts();

    // A double-click opens the picture through `dialogs`.
    explicit PictureViewer(QWidget* owner = nullptr, UserDialogs* dialogs = &UserDialogs::system());
    ~PictureViewer() override;

    // Shows the picture at path. A missing file changes nothing; one that
    // cannot be read or decoded is named, with the reason, in the window.
    void showPicture(const QString& path);
    // The window as at its first showing: design size, near the screen's
    // top-left corner.
    void placeAtStart();
    // Fits the picture into the available area: at its natural size when it
    // fits, else its longer side fitted and centred (the other may overflow).
    void fitPicture();

    void setFavouriteSaver(FavouriteSaver saver) { m_saveFavourite = std::move(saver); }

    // The path of the picture shown (imgREF's tag); empty when none.
    const QString& shownPath() const { return m_path; }
    // The shown picture's size in its file, whatever size it was decoded at.
    QSize naturalSize() const { return m_natural; }
    // Inner size less a 36-pixel margin on every side, as of the last resize.
    QSize availableArea() const { return m_area; }
    // What the window says instead of a picture; empty while it shows one.
    QString message() const;
    // The shown picture at full quality (decoded again when the display copy
    // was reduced); null when none is shown.
    QImage fullPicture() const;

    // The visible picture, placed and sized by fitPicture.
    QLabel* m_pictureLabel = nullptr;
    // Why no picture is shown, over the black background.
    QLabel* m_messageLabel = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearPicture();
    void sayWhy(const QString& path);

    QString m_path;
    QImage m_display; // what m_pictureLabel shows; reduced for large pictures
    QSize m_natural;
    QSize m_area;
    // The file as it was when decoded: a later favourite reads it again only
    // if it is still the same picture.
    QDateTime m_fileTime;
    qint64 m_fileSize = -1;
    FavouriteSaver m_saveFavourite;
    UserDialogs* m_dialogs;
};

// showPictureViewer: shows the owner's viewer without blocking (made at first use;
// reopened after a close as if new) and shows the picture in it. The saver is
// set every time, so the viewer saves the way its latest caller asked.
// Without an owner, every call makes a viewer of its own, gone once closed.
// A viewer made here opens pictures through `dialogs`.
PictureViewer* showPictureViewer(QWidget* owner, const QString& path,
                                 PictureViewer::FavouriteSaver saveFavourite,
                                 UserDialogs* dialogs = &UserDialogs::system());
