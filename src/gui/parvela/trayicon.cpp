// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/parvela/trayicon.h"

#include "core/lang/languagefiles.h"
#include "gui/parvela/trayicons.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The maker's notice that follows the program's name in the resting tips.
const QString kTipHead = QStringLiteral("Parvela \u00a9 Progetto Parvela");

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    buildMenu();
}

TrayIcon::~TrayIcon() = default;

QSystemTrayIcon* TrayIcon::ensureIcon()
{
    if (m_tray)
        return m_tray.get();
    m_tray = std::make_unique<QSystemTrayIcon>();
    // The whole menu, submenu included, must exist before it is handed over:
    // for a StatusNotifierItem host Qt exports the menus that exist now, and
    // a submenu added later would never reach the host (entries added later
    // to an exported menu, such as the language names, do).
    m_tray->setContextMenu(m_menu.get());
    m_tray->setIcon(trayStateIcon(m_state));
    m_tray->setToolTip(tipWithFailure(m_state));
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    return m_tray.get();
}

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

namespace {

// The XEmbed tray of the X screen Qt works on: the owner of its
// _NET_SYSTEM_TRAY_S<screen> selection.
bool xembedTrayOwned()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    // The screen is the one DISPLAY names (":1.0" is screen 0 of display 1).
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(u':');
    const qsizetype dot = display.indexOf(u'.', colon + 1);
    const int screen = colon >= 0 && dot > colon ? display.mid(dot + 1).toInt() : 0;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
    xcb_connection_t* c = x11->connection();
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

bool TrayIcon::hostPresent()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return true;
    return xembedTrayOwned();
}

void TrayIcon::holdBack(bool held)
{
    m_heldBack = held;
    if (!held && m_upWhenLetGo) {
        m_upWhenLetGo = false;
        setTrayIcon(m_state);
    }
}

QIcon TrayIcon::trayStateIcon(int state)
{
    return trayart::stateIcon(state);
}

QString TrayIcon::trayTipText(int state)
{
    return trayTipText(state, TipWords());
}

QString TrayIcon::trayTipText(int state, const TipWords& words)
{
    switch (state) {
    case Manual:
        return kTipHead + QStringLiteral(" - ") + words.manual;
    case Automatic:
        return kTipHead + QStringLiteral(" - ") + words.automatic;
    case Updating:
        return words.updating;
    default:
        return {};
    }
}

QString TrayIcon::fitTip(const QString& text)
{
    if (text.size() <= MaxTipLength)
        return text;
    qsizetype keep = MaxTipLength;
    // Half a character would show as a replacement box.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep);
}

QString TrayIcon::tipWithFailure(int state) const
{
    const QString tip = fitTip(trayTipText(state, m_tipWords));
    return m_failureText.isEmpty() ? tip : tip + u'\n' + m_failureText;
}

void TrayIcon::setFailureText(const QString& text)
{
    if (text == m_failureText)
        return;
    m_failureText = text;
    if (m_tray)
        m_tray->setToolTip(tipWithFailure(m_state));
}

void TrayIcon::setTrayIcon(int state)
{
    if (state != Manual && state != Automatic && state != Updating)
        return;
    m_state = state;
    if (m_heldBack) {
        m_upWhenLetGo = true;
        return;
    }
    ensureIcon();
    // Changed in place rather than removed and added again: the icon keeps its
    // place among its neighbours and does not flicker at every change.
    m_tray->setIcon(trayStateIcon(state));
    m_tray->setToolTip(tipWithFailure(state));
    if (!m_tray->isVisible())
        m_tray->show();
}

int TrayIcon::state() const
{
    return m_state;
}

void TrayIcon::removeIcon()
{
    m_upWhenLetGo = false;
    if (m_tray)
        m_tray->hide();
}

bool TrayIcon::isShown() const
{
    return m_tray && m_tray->isVisible();
}

QString TrayIcon::toolTip() const
{
    return m_tray ? m_tray->toolTip() : tipWithFailure(m_state);
}

QIcon TrayIcon::icon() const
{
    return m_tray ? m_tray->icon() : trayStateIcon(m_state);
}

QRect TrayIcon::geometry() const
{
    return m_tray ? m_tray->geometry() : QRect();
}

QMenu* TrayIcon::menu() const
{
    return m_menu.get();
}

QMenu* TrayIcon::languageMenu() const
{
    return m_languageMenu;
}

QAction* TrayIcon::action(const QString& name) const
{
    if (name.isEmpty()) // separators have no name
        return nullptr;
    const QList<QAction*> entries = m_menu->actions();
    for (QAction* entry : entries) {
        if (entry->objectName() == name)
            return entry;
    }
    return nullptr;
}

void TrayIcon::setLanguages(const QStringList& captions)
{
    const QList<QAction*> items = m_languageMenu->actions();
    // Built once per run: item 0 exists already, the others are added.
    for (qsizetype i = 1; i < items.size(); ++i)
        delete items.at(i);
    m_languageMenu->menuAction()->setEnabled(!captions.isEmpty());
    if (captions.isEmpty())
        return;
    items.first()->setText(captions.first());
    for (qsizetype i = 1; i < captions.size(); ++i) {
        QAction* item = m_languageMenu->addAction(captions.at(i));
        item->setObjectName(QStringLiteral("pLANG(%1)").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { emit languageChosen(int(i)); });
    }
}

void TrayIcon::applyLanguage(const LanguageTexts& texts)
{
    static const char* const items[][2] = {
        {"m_upd", "Main1"},      {"M_AUTO", "Main2"},      {"m_opt", "Main3"},
        {"m_lang", "Main4"},     {"M_ABO", "Main5"},       {"M_END", "Main6"},
        {"M_PREFER", "Prefer1"}, {"M_PreOPEN", "Prefer2"}, {"M_SSAVER", "Main7"},
    };
    for (const auto& [name, key] : items) {
        const QString text = texts.menuText(QString::fromLatin1(key));
        if (text.isEmpty())
            continue;
        if (QAction* entry = action(QString::fromLatin1(name)))
            entry->setText(text);
    }
    texts.takeMenu(m_tipWords.manual, "Tray1");
    texts.takeMenu(m_tipWords.automatic, "Tray2");
    texts.takeMenu(m_tipWords.updating, "Tray3");
    // The tip on show speaks the new language at once.
    if (m_tray)
        m_tray->setToolTip(tipWithFailure(m_state));
}

void TrayIcon::setAutoChecked(bool checked)
{
    action(QStringLiteral("M_AUTO"))->setChecked(checked);
}

bool TrayIcon::isAutoChecked() const
{
    return action(QStringLiteral("M_AUTO"))->isChecked();
}

void TrayIcon::popUpMenu(const QPoint& globalPos)
{
    m_menu->popup(globalPos);
}

void TrayIcon::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("mMenu"));

    addCommand(QStringLiteral("m_upd"), QStringLiteral("&Cambia il desktop"), &TrayIcon::changeNow);
    QAction* autoMode =
        addCommand(QStringLiteral("M_AUTO"), QStringLiteral("&Automatico"), &TrayIcon::toggleAuto);
    autoMode->setCheckable(true);
    addCommand(QStringLiteral("M_SSAVER"), QStringLiteral("&Screensaver..."),
               &TrayIcon::screenSaver);
    m_menu->addSeparator();
    addCommand(QStringLiteral("M_PREFER"), QStringLiteral("Salva nei &preferiti"),
               &TrayIcon::saveFavourite);
    addCommand(QStringLiteral("M_PreOPEN"), QStringLiteral("Apri i pre&feriti ..."),
               &TrayIcon::openFavourites);
    m_menu->addSeparator();
    addCommand(QStringLiteral("m_opt"), QStringLiteral("&Impostazioni..."),
               &TrayIcon::showSettings);
    m_languageMenu = new QMenu(QStringLiteral("&Lingua"), m_menu.get());
    m_languageMenu->setObjectName(QStringLiteral("m_lang"));
    m_languageMenu->menuAction()->setObjectName(QStringLiteral("m_lang"));
    m_menu->addMenu(m_languageMenu);
    QAction* builtIn = m_languageMenu->addAction(QStringLiteral("italiano"));
    builtIn->setObjectName(QStringLiteral("pLANG(0)"));
    connect(builtIn, &QAction::triggered, this, [this] { emit languageChosen(0); });
    m_menu->addSeparator();
    addCommand(QStringLiteral("M_ABO"), QStringLiteral("I&nformazioni su..."), &TrayIcon::about);
    addCommand(QStringLiteral("M_END"), QStringLiteral("&Esci"), &TrayIcon::exitRequested);
}

QAction* TrayIcon::addCommand(const QString& name, const QString& caption,
                              void (TrayIcon::*signal)())
{
    auto* entry = new QAction(caption, m_menu.get());
    entry->setObjectName(name);
    connect(entry, &QAction::triggered, this, [this, signal] { (this->*signal)(); });
    m_menu->addAction(entry);
    return entry;
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit leftPressed();
        break;
    case QSystemTrayIcon::DoubleClick:
        emit doubleClicked();
        break;
    case QSystemTrayIcon::Context:
        // Qt has already opened mMenu at the pointer (XEmbed), or the host
        // shows its exported copy (StatusNotifierItem); opening it here too
        // would pop it up twice.
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
