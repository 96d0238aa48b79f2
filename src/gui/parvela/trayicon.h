// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Parvela's notification-area icon and its menu mMenu: shows the program's
// state (manual, automatic, changing), turns clicks on the icon and menu
// commands into signals for the controller, and keeps the quirks of the
// notification services (XEmbed trays, StatusNotifierItem hosts) to itself.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

struct LanguageTexts;
class QAction;
class QIcon;
class QMenu;
class QPoint;

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    enum State
    {
        Manual = 0,
        Automatic = 1,
        Updating = 2
    };
    Q_ENUM(State)

    // The tip never holds more characters than this.
    static constexpr int MaxTipLength = 63;

    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // A notification area exists to put the icon in (Qt's own answer).
    static bool isAvailable();
    // Whether a notification area is there, asked without Qt's tray: Qt
    // settles at its first question whether the icon goes to a
    // StatusNotifierItem host or to an XEmbed tray, so a host that starts
    // later must be waited for with this before that question is asked.
    static bool hostPresent();

    // While held back, the icon is not made: setTrayIcon only remembers the
    // state. Letting go puts the icon up in the state last set.
    void holdBack(bool held);
    bool isHeldBack() const { return m_heldBack; }

    // The picture of a state, at every size a panel may ask for.
    static QIcon trayStateIcon(int state);
    // The words of the tips that a language file can replace.
    struct TipWords
    {
        QString manual = QStringLiteral("MANUALE");
        QString automatic = QStringLiteral("AUTOMATICO");
        QString updating = QStringLiteral("aggiornamento desktop in corso...");
    };
    // The tip of a state (empty for a state that does not exist).
    static QString trayTipText(int state, const TipWords& words);
    // The same with the built-in words.
    static QString trayTipText(int state);
    // text cut to MaxTipLength characters, never inside a surrogate pair.
    static QString fitTip(const QString& text);

    // Shows the picture and tip of `state` (Manual, Automatic or Updating)
    // and puts the icon up if it is not. Any other value is ignored.
    void setTrayIcon(int state);
    int state() const;
    // Removes the icon; setTrayIcon puts it up again.
    void removeIcon();
    bool isShown() const;

    QString toolTip() const;
    QIcon icon() const;

    // The last failure, as a line of its own under the state's tip until it
    // is cleared (an empty text). Not cut to MaxTipLength: the reason is the
    // part the user needs.
    void setFailureText(const QString& text);

    // Where the icon is on the screen; empty while it is not docked.
    QRect geometry() const;

    QMenu* menu() const;
    QMenu* languageMenu() const;
    // The menu entry of that name (m_upd, M_AUTO, M_SSAVER, M_PREFER,
    // M_PreOPEN, m_opt, m_lang, M_ABO, M_END); null for any other name.
    QAction* action(const QString& name) const;

    // buildLanguageMenu's menu: one item pLANG(i) per language, captioned with its
    // name; the first replaces the built-in "italiano". With no languages the
    // submenu keeps that item and is disabled.
    void setLanguages(const QStringList& captions);
    // The menu captions and tip words a language file gives; the others stay.
    void applyLanguage(const LanguageTexts& texts);
    const TipWords& tipWords() const { return m_tipWords; }

    // The tick on M_AUTO, which follows m_autoCheck.
    void setAutoChecked(bool checked);
    bool isAutoChecked() const;

    // Opens mMenu at a point on the screen, as a right press on the icon does.
    void popUpMenu(const QPoint& globalPos);

signals:
    void changeNow();
    // M_AUTO was chosen; its tick has already flipped to the new mode.
    void toggleAuto();
    void screenSaver();
    void saveFavourite();
    void openFavourites();
    void showSettings();
    void about();
    void exitRequested();
    // pLANG(index) was chosen.
    void languageChosen(int index);

    // A left press on the icon: the settings window is to show or hide.
    void leftPressed();
    // A left double-click on the icon: the settings window is to show.
    void doubleClicked();

private:
    void buildMenu();
    // The state's tip, and the failure line when there is one.
    QString tipWithFailure(int state) const;
    QAction* addCommand(const QString& name, const QString& caption, void (TrayIcon::*signal)());
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    // Makes the platform icon on first use.
    QSystemTrayIcon* ensureIcon();

    std::unique_ptr<QMenu> m_menu;
    QPointer<QMenu> m_languageMenu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    TipWords m_tipWords;
    int m_state = Manual;
    bool m_heldBack = false;
    // setTrayIcon was called while held back.
    bool m_upWhenLetGo = false;
    QString m_failureText;
};
