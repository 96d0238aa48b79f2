// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/previewloader.h"

#include "core/logging.h"
#include "core/util/atomicfile.h"
#include "core/util/fileutil.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"
#include "gui/parvela/busyindicator.h"

#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

PreviewLoader::PreviewLoader(QWidget* owner, QString appFolder, QNetworkAccessManager* manager)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_appFolder(withSlash(std::move(appFolder))), m_download(manager)
{
    setObjectName(QStringLiteral("wlpPRV"));
    setWindowTitle(QStringLiteral("Parvela loader"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(designedFont(QStringLiteral("Tahoma"), 7.8));
    const QSize size(twips::toPixelsX(this, 2520), twips::toPixelsY(this, 924));
    setFixedSize(size);

    m_busyIndicator = new BusyIndicator(this);
    m_busyIndicator->setObjectName(QStringLiteral("pBAR"));
    m_busyIndicator->setIndicatorStyle(2);
    m_busyIndicator->setStepInterval(25);
    m_busyIndicator->setBackColor(Qt::white);
    m_busyIndicator->setGeometry(0, 0, size.width(), twips::toPixelsY(this, 300));
    m_busyIndicator->hide();

    m_statusLabel = new QLabel(QStringLiteral("..."), this);
    m_statusLabel->setObjectName(QStringLiteral("lblMON"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setFont(designedFont(QStringLiteral("Tahoma"), 9));
    const int top = m_busyIndicator->geometry().bottom() + 1;
    m_statusLabel->setGeometry(0, top, size.width(), size.height() - top);

    if (owner) {
        const QRect o = owner->frameGeometry();
        move(o.x() + (o.width() - size.width()) / 2, o.y() + (o.height() - size.height()) / 2);
    }
    connect(&m_download, &PictureDownload::stateChanged, m_statusLabel,
            [this](int, const QString& text) { m_statusLabel->setText(text); });
    connect(&m_download, &PictureDownload::finished, this, &PreviewLoader::onFinished);
}

QString PreviewLoader::statusText() const
{
    return m_statusLabel->text();
}

bool PreviewLoader::fetchPreview(const QString& address)
{
    if (!m_download.start(address))
        return false;
    m_busyIndicator->show();
    m_busyIndicator->setRunning(true);
    return true;
}

void PreviewLoader::onFinished(bool ok, const QByteArray& body, const QString& reason)
{
    m_busyIndicator->setRunning(false);
    m_busyIndicator->hide();
    const QString path = m_appFolder + QStringLiteral("FromNETtemp.jpg");
    if (ok) {
        QString error;
        if (writeFileAtomically(path, body, &error))
            Q_EMIT showPicture(path);
        else
            qCWarning(lcNet).noquote() << "preview not kept:" << error;
        close();
        return;
    }
    qCInfo(lcNet).noquote() << "preview failed:" << reason;
    const DownloadFailure& failure = m_download.lastFailure();
    if (failure.kind == DownloadFailure::Kind::Cancelled)
        return; // the user closed it; nothing more to say
    // A loader that vanished would leave the user wondering why nothing
    // opened: it stays, saying why, until the user closes it.
    const QString why = m_texts.reason(failure);
    const QString& text = m_texts.noPreview;
    sayWhy(text.contains(QLatin1String("%1")) ? text.arg(why) : text + u' ' + why);
}

void PreviewLoader::sayWhy(const QString& text)
{
    m_statusLabel->setText(text);
    m_statusLabel->setToolTip(m_download.lastFailure().address);
    // The window grows to hold the whole text, never narrower than designed.
    const int top = m_statusLabel->geometry().top();
    const int width = m_statusLabel->width();
    const int needed = m_statusLabel->heightForWidth(width) + 8;
    const int height = std::max(this->height(), top + needed);
    setFixedSize(width, height);
    m_statusLabel->setGeometry(0, top, width, height - top);
}

void PreviewLoader::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PreviewLoader::reject()
{
    // Esc, the close box or the settings window closing: the transfer ends
    // first, then the window. The transfer's end closes it as well, but from
    // inside a close already under way (the close box) that second close is
    // refused, so the window goes here in every case.
    m_download.cancel();
    QDialog::reject();
}
