// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// PreviewLoader, "Parvela loader": a small window that fetches one picture for a
// preview (a pack's contact sheet or one picture of a pack), shows the
// transfer's states meanwhile, keeps the bytes as appFolder +
// "FromNETtemp.jpg", shows them in the image viewer and closes itself. When
// the transfer fails it stays open and says why, until the user closes it.
// Esc, the close box or a close by its owner cancels the transfer and closes it.

#include "core/net/download.h"
#include "gui/parvela/downloadfailuretexts.h"

#include <QDialog>
#include <QString>

class QLabel;
class BusyIndicator;

class PreviewLoader : public QDialog
{
    Q_OBJECT
public:
    // Centred on `owner`; the window deletes itself once closed.
    PreviewLoader(QWidget* owner, QString appFolder, QNetworkAccessManager* manager = nullptr);

    PictureDownload& download() { return m_download; }
    QString statusText() const;
    // The texts of a failure, in the current language.
    void setFailureTexts(const DownloadFailureTexts& texts) { m_texts = texts; }

    // fetchPreview: fetches `address`; false when a transfer runs already.
    bool fetchPreview(const QString& address);

Q_SIGNALS:
    // The preview arrived: show this file in the viewer.
    void showPicture(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void onFinished(bool ok, const QByteArray& body, const QString& reason);
    void sayWhy(const QString& text);

    QString m_appFolder;
    DownloadFailureTexts m_texts;
    PictureDownload m_download;
    BusyIndicator* m_busyIndicator = nullptr;
    QLabel* m_statusLabel = nullptr;
};
