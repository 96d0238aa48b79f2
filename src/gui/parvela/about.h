// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// About, Parvela's about box: the program's picture, name and version, and
// three link buttons (mail to the maker, the program's page, the maker's home
// page) that hand their address to the desktop. Modal over the settings
// window and centred on its last place, even while that is hidden.

#include <QDialog>
#include <QString>

#include <array>

#include "gui/common/userdialogs.h"

struct LanguageTexts;
class QLabel;
class QPushButton;

class About : public QDialog
{
    Q_OBJECT
public:
    // The box's design size.
    static constexpr double WidthTwips = 5952;
    static constexpr double HeightTwips = 2796;

    // The addresses of picNET(0) (mail), (1) (program page) and (2) (home page).
    using Links = std::array<QString, 3>;
    // The build's addresses; the mail link as a "mailto:" address.
    static Links buildLinks();

    // versionLabel's text: major "." minor " (" revision ")"; without a revision
    // only major "." minor.
    static QString versionText(int major, int minor, const QString& revision);
    // The text for this build.
    static QString programVersionText();

    // Links open through `dialogs`.
    explicit About(QWidget* mainWindow, UserDialogs* dialogs = &UserDialogs::system(),
                   Links links = buildLinks());

    // Centres the box over the window's place, shown or hidden.
    void centreOver(const QWidget* mainWindow);

    // The captions and tips of section "About" that `texts` has; the others
    // stay.
    void applyLanguage(const LanguageTexts& texts);

private:
    UserDialogs* m_dialogs;
    Links m_links;
};
