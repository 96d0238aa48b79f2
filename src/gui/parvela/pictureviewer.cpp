// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/pictureviewer.h"

#include "core/logging.h"
#include "core/util/fileutil.h"
#include "core/wallpaper/pictureloader.h"
#include "gui/common/twips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

PictureViewer::Texts& viewerTexts()
{
    static PictureViewer::Texts texts;
    return texts;
}

// Fills "%1" (and "%2") when the text has them; a text without appends.
QString filled(const QString& text, const QString& first, const QString& second = {})
{
    QString out = text.contains(QLatin1String("%1")) ? text.arg(first) : text + u' ' + first;
    if (!second.isEmpty())
        out = out.contains(QLatin1String("%2")) ? out.arg(second) : out + u'\n' + second;
    return out;
}

const QString& startCaption()
{
    static const QString caption = QStringLiteral("Vek Image Viewer");
    return caption;
}

struct Decoded
{
    QImage image;
    QSize natural; // upright, as shown
};

// Decodes the picture upright, through the loader the wallpaper uses (its
// memory cap, its reduced JPEG decode). With a valid box, a picture larger
// than it is brought down to the box's size: a 24-megapixel photo need not be
// held in full to fill a small window.
bool decode(const QString& path, const QSize& box, Decoded* out)
{
    LoadedPicture loaded = loadPicture(path, box);
    if (!loaded.ok()) {
        qCDebug(lcWallpaper).noquote() << "viewer:" << loaded.failure.logText();
        return false;
    }
    const QSize natural = loaded.naturalSize;
    QImage image = std::move(loaded.image);
    if (box.isValid() && (natural.width() > box.width() || natural.height() > box.height())) {
        // Sized from the natural size, not the decoded one: a reduced JPEG
        // decode may have trimmed a few edge pixels.
        const QSize target = natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (image.size() != target)
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    out->image = std::move(image);
    out->natural = natural;
    return true;
}

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

PictureViewer::PictureViewer(QWidget* owner, UserDialogs* dialogs)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("formPIPI"));
    setWindowTitle(startCaption());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setObjectName(QStringLiteral("imgVIEW"));
    m_pictureLabel->setScaledContents(true);
    m_pictureLabel->hide();
    m_pictureLabel->installEventFilter(this);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("lblERROR"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette text = m_messageLabel->palette();
    text.setColor(QPalette::WindowText, Qt::white);
    m_messageLabel->setPalette(text);
    m_messageLabel->hide();

    placeAtStart();
}

PictureViewer::~PictureViewer() = default;

void PictureViewer::placeAtStart()
{
    resize(twips::toPixelsX(this, 5484), twips::toPixelsY(this, 3552));
    const QWidget* owner = parentWidget();
    const QScreen* s =
        owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QPoint origin = s ? s->geometry().topLeft() : QPoint();
    move(origin + QPoint(twips::toPixelsX(this, 144), twips::toPixelsY(this, 144)));
}

void PictureViewer::showPicture(const QString& path)
{
    if (!fileExists(path))
        return;
    WaitCursor wait;
    clearPicture();

    // Only the longer side is fitted to the window, and a window is seldom
    // larger than its screen: decoded to the screen's longer side, a large
    // photo still looks sharp at a fraction of the memory and time.
    QSize box;
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const int longest = int(std::ceil(std::max(s->geometry().width(), s->geometry().height()) *
                                          s->devicePixelRatio()));
        box = QSize(longest, longest);
    }
    Decoded d;
    if (!decode(path, box, &d)) {
        fitPicture();
        sayWhy(path);
        return;
    }
    m_path = path;
    m_display = std::move(d.image);
    m_natural = d.natural;
    const QFileInfo info(path);
    m_fileTime = info.lastModified();
    m_fileSize = info.size();
    m_pictureLabel->setPixmap(QPixmap::fromImage(m_display));
    setWindowTitle(
        QStringLiteral("%1x%2 %3").arg(m_natural.width()).arg(m_natural.height()).arg(path));
    fitPicture();
}

void PictureViewer::setTexts(const Texts& texts)
{
    viewerTexts() = texts;
}

const PictureViewer::Texts& PictureViewer::texts()
{
    return viewerTexts();
}

QString PictureViewer::message() const
{
    return m_messageLabel->isHidden() ? QString() : m_messageLabel->text();
}

void PictureViewer::sayWhy(const QString& path)
{
    // A file that opens but does not decode is damaged or not a picture; one
    // that does not open has a reason of the system's own.
    const Texts& t = viewerTexts();
    QFile file(path);
    const QString reason =
        file.open(QIODevice::ReadOnly) ? t.undecodable : filled(t.unreadable, file.errorString());
    m_messageLabel->setText(filled(t.cannotShow, QDir::toNativeSeparators(path), reason));
    m_messageLabel->setGeometry(rect().adjusted(12, 12, -12, -12));
    m_messageLabel->show();
}

void PictureViewer::clearPicture()
{
    m_messageLabel->hide();
    m_messageLabel->clear();
    m_path.clear();
    m_display = QImage();
    m_natural = QSize();
    m_fileTime = QDateTime();
    m_fileSize = -1;
    m_pictureLabel->clear();
}

void PictureViewer::fitPicture()
{
    m_pictureLabel->hide();
    if (m_display.isNull())
        return;
    const int w = m_natural.width(), h = m_natural.height();
    const int A = std::max(1, m_area.width()), B = std::max(1, m_area.height());
    QSize shown;
    if (w <= A && h <= B)
        shown = QSize(w, h);
    else if (w >= h)
        shown = QSize(A, int(std::lround(h * (double(A) / w))));
    else
        shown = QSize(int(std::lround(w * (double(B) / h))), B);
    shown = shown.expandedTo(QSize(1, 1));
    const int left = int(std::floor((width() - shown.width()) / 2.0));
    const int top = int(std::floor((height() - shown.height()) / 2.0));
    m_pictureLabel->setGeometry(left, top, shown.width(), shown.height());
    m_pictureLabel->show();
}

QImage PictureViewer::fullPicture() const
{
    if (m_display.isNull() || m_display.size() == m_natural)
        return m_display;
    // Read again only the very file that was shown: the pack preview's file,
    // for one, is overwritten by the next download.
    const QFileInfo info(m_path);
    Decoded full;
    if (info.exists() && info.size() == m_fileSize && info.lastModified() == m_fileTime &&
        decode(m_path, QSize(), &full) && full.image.size() == m_natural)
        return full.image;
    return m_display; // the file has gone or changed: the reduced picture is better than none
}

void PictureViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized() || height() < 200)
        return;
    m_pictureLabel->hide();
    m_area = QSize(width() - 72, height() - 72);
    m_messageLabel->setGeometry(rect().adjusted(12, 12, -12, -12));
    m_pictureLabel->setGeometry(36, 36, m_area.width(), m_area.height());
    fitPicture();
}

void PictureViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureViewer::closeEvent(QCloseEvent* event)
{
    // A closed viewer holds no picture: a large one is a lot of memory for a
    // window nobody sees.
    clearPicture();
    setWindowTitle(startCaption());
    QWidget::closeEvent(event);
}

bool PictureViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pictureLabel && !m_path.isEmpty()) {
        if (event->type() == QEvent::MouseButtonPress) {
            if (m_saveFavourite)
                m_saveFavourite(fullPicture());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_dialogs->open(m_path);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

PictureViewer* showPictureViewer(QWidget* owner, const QString& path,
                                 PictureViewer::FavouriteSaver saveFavourite, UserDialogs* dialogs)
{
    PictureViewer* viewer =
        owner ? owner->findChild<PictureViewer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!viewer) {
        viewer = new PictureViewer(owner, dialogs);
        if (!owner)
            viewer->setAttribute(Qt::WA_DeleteOnClose);
    } else if (!viewer->isVisible()) {
        viewer->placeAtStart();
    }
    viewer->setFavouriteSaver(std::move(saveFavourite));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    viewer->showPicture(path);
    return viewer;
}
