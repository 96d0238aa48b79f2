// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/about.h"

#include "core/lang/languagefiles.h"
#include "core/shell/buildconfig.h"
#include "core/wallpaper/fonts.h"
#include "gui/common/twips.h"
#include "gui/parvela/trayicons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The order matches the picNET(0..2) buttons: mail, program page, home page.
About::Links About::buildLinks()
{
    return {QStringLiteral("mailto:") + QStringLiteral(PARVELA_AUTHOR_MAIL),
            QStringLiteral(PARVELA_PROGRAM_URL), QStringLiteral(PARVELA_SITE_URL)};
}

// For example, versionText(1, 4, "r12") gives "1.4 (r12)", and with an empty revision just "1.4".
QString About::versionText(int major, int minor, const QString& revision)
{
    const QString version = QString::number(major) + u'.' + QString::number(minor);
    return revision.isEmpty() ? version : version + QStringLiteral(" (") + revision + u')';
}

QString About::programVersionText()
{
    return versionText(PARVELA_VERSION_MAJOR, PARVELA_VERSION_MINOR,
                       QStringLiteral(PARVELA_REVISION));
}

// CustomizeWindowHint switches off the default decorations, so only a title and a close button are
// shown.
About::About(QWidget* mainWindow, UserDialogs* dialogs, Links links)
    : QDialog(mainWindow, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_dialogs(dialogs), m_links(std::move(links))
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Parvela"));
    setFont(designedFont(TahomaFace, 9));
    setModal(true);
    // At 96 DPI (15 twips per pixel), 5952 × 2796 twips become lround(396.8) × lround(186.4) = 397
    // × 186 pixels.
    setFixedSize(twips::toPixelsX(this, WidthTwips), twips::toPixelsY(this, HeightTwips));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // 960 twips is 64 pixels at 96 DPI. The picture is square, taken from the tray art's state 0.
    const int side = twips::toPixelsX(this, 960);
    picture->setPixmap(QPixmap::fromImage(trayart::stateImage(0, side)));
    picture->setFixedSize(side, side);

    QFont bold = font();
    bold.setBold(true);
    auto* nameLabel = new QLabel(QStringLiteral("Parvela v. 1"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    auto* versionLabel = new QLabel(programVersionText(), this);
    versionLabel->setObjectName(QStringLiteral("lblVER"));
    for (QLabel* label : {nameLabel, versionLabel}) {
        label->setFont(bold);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignLeft | Qt::AlignTop);
    top->addStretch(1);
    auto* names = new QVBoxLayout;
    names->addWidget(nameLabel);
    names->addWidget(versionLabel);
    names->addStretch(1);
    top->addLayout(names, 1);

    // Index i is both the slot in m_links and the number in the object name "picNET(i)" that
    // applyLanguage looks up.
    static const char* const captions[3] = {"&mail", "&help", "&home"};
    static const char* const tips[3] = {"email author", "program home page", "Vek| home page"};
    auto* buttons = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* link = new QPushButton(QString::fromUtf8(captions[i]), this);
        link->setObjectName(QStringLiteral("picNET(%1)").arg(i));
        link->setToolTip(QString::fromUtf8(tips[i]));
        // Only OK takes Enter; a link button that has focus does not become the default.
        link->setAutoDefault(false);
        // The box stays open: the user may want another link.
        connect(link, &QPushButton::clicked, this,
                [this, i] { m_dialogs->open(m_links[size_t(i)]); });
        buttons->addWidget(link);
    }
    auto* okButton = new QPushButton(QStringLiteral("&Ok"), this);
    okButton->setObjectName(QStringLiteral("cmdOK"));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(this);
    // 120 twips is 8 pixels at 96 DPI, used on all four sides.
    const int margin = twips::toPixelsX(this, 120);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Without a main window the window system places the box.
    if (mainWindow)
        centreOver(mainWindow);
}

void About::applyLanguage(const LanguageTexts& texts)
{
    // A key that `texts` lacks (empty text), or a button that cannot be found, leaves the current
    // caption or tip as it is.
    auto apply = [this, &texts](const QString& name, const QString& key, bool tip) {
        const QString text = texts.aboutText(key);
        auto* button = findChild<QPushButton*>(name);
        if (text.isEmpty() || !button)
            return;
        if (tip)
            button->setToolTip(text);
        else
            button->setText(text);
    };
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("picNET(%1)").arg(i);
        // Caption keys are "picNET<i>" and tip keys are "picNET<i>ms"; for example, the help
        // button uses "picNET1" and "picNET1ms".
        apply(name, QStringLiteral("picNET%1").arg(i), false);
        apply(name, QStringLiteral("picNET%1ms").arg(i), true);
    }
    apply(QStringLiteral("cmdOK"), QStringLiteral("cmdOK"), false);
}

void About::centreOver(const QWidget* mainWindow)
{
    // A hidden window keeps the place it had when last shown.
    const QRect main = mainWindow->frameGeometry();
    // With integer halves, a 400 × 300 frame at (100, 100) and a 397 × 186 box give (100 + 200 −
    // 198, 100 + 150 − 93) = (102, 157).
    move(main.left() + main.width() / 2 - width() / 2,
         main.top() + main.height() / 2 - height() / 2);
}
