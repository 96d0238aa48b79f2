// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/wlpprv.h"

#include "core/logging.h"
#include "core/util/atomicfile.h"
#include "core/util/fileutil.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"
#include "gui/parvela/vekwip.h"

#include <QKeyEvent>
#include <QLabel>

// Tool window with only a title bar and a close box, so no minimise or maximise buttons.
// onFinished later appends a bare file name to m_appFolder.
wlpPRV::wlpPRV(QWidget* owner, QString appFolder, QNetworkAccessManager* manager)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_appFolder(withSlash(std::move(appFolder))), m_download(manager)
{
    setObjectName(QStringLiteral("wlpPRV"));
    setWindowTitle(QStringLiteral("Parvela loader"));
    // Closing deletes the dialog, so the close() at the end of onFinished, and reject(), end its
    // life. Nothing may touch the object after either.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(designedFont(QStringLiteral("Tahoma"), 7.8));
    // Fixed size of 2520 by 924 twips, each axis converted separately for this widget's screen.
    const QSize size(twips::toPixelsX(this, 2520), twips::toPixelsY(this, 924));
    setFixedSize(size);

    pBAR = new vekWIP(this);
    pBAR->setObjectName(QStringLiteral("pBAR"));
    pBAR->setWipSTYLE(2);
    pBAR->setWipINTERVAL(25);
    pBAR->setBackColor(Qt::white);
    // The progress bar takes the top 300 twips and stays hidden until updateIMAGE starts a
    // transfer.
    pBAR->setGeometry(0, 0, size.width(), twips::toPixelsY(this, 300));
    pBAR->hide();

    lblMON = new QLabel(QStringLiteral("..."), this);
    lblMON->setObjectName(QStringLiteral("lblMON"));
    lblMON->setAlignment(Qt::AlignCenter);
    lblMON->setFont(designedFont(QStringLiteral("Tahoma"), 9));
    // geometry().bottom() is the bar's last pixel row, so the label starts one row lower and fills
    // the rest of the dialog.
    const int top = pBAR->geometry().bottom() + 1;
    lblMON->setGeometry(0, top, size.width(), size.height() - top);

    // With an owner, the dialog is centred on the owner's frame. Without one, it keeps its default
    // place.
    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.x() + (o.width() - size.width()) / 2, o.y() + (o.height() - size.height()) / 2);
    }
    // The label is the context object, so this connection ends when the label is destroyed.
    connect(&m_download, &PictureDownload::stateChanged, lblMON,
            [this](int, const QString& text) { lblMON->setText(text); });
    connect(&m_download, &PictureDownload::finished, this, &wlpPRV::onFinished);
}

QString wlpPRV::statusText() const
{
    return lblMON->text();
}

bool wlpPRV::updateIMAGE(const QString& address)
{
    // When the transfer refuses to start, the bar stays hidden and the caller sees false.
    if (!m_download.start(address))
        return false;
    pBAR->show();
    pBAR->setWipENABLED(true);
    return true;
}

// Every outcome closes, and so deletes, the dialog. showPicture is emitted only when the body
// reached the disk, and each download overwrites the same file in the app folder.
void wlpPRV::onFinished(bool ok, const QByteArray& body, const QString& reason)
{
    pBAR->setWipENABLED(false);
    pBAR->hide();
    const QString path = m_appFolder + QStringLiteral("FromNETtemp.jpg");
    if (ok) {
        QString error;
        if (writeFileAtomically(path, body, &error))
            Q_EMIT showPicture(path);
        else
            qCWarning(lcNet).noquote() << "preview not kept:" << error;
    } else {
        qCInfo(lcNet).noquote() << "preview failed:" << reason;
    }
    close();
}

void wlpPRV::keyPressEvent(QKeyEvent* event)
{
    // Esc goes through reject so the transfer is cancelled before the window goes.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void wlpPRV::reject()
{
    // Esc, the close box or the settings window closing: the transfer ends
    // first, then the window. The transfer's end closes it as well, but from
    // inside a close already under way (the close box) that second close is
    // refused, so the window goes here in every case.
    m_download.cancel();
    QDialog::reject();
}
