// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The catalogue of the internet page: lists the pack lists ("*.wlp") of
// Parvela's folder with the packs remembered in use, asks for the password of
// a protected pack, and lists the pictures of the packs in use.

#include "core/packs/netlists.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class SettingsModel;

class NetCatalogue
{
public:
    // Asks for the password of the named pack file; nullopt when cancelled.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& packFileName)>;

    // Larger pack lists are left out: no pack of real pictures comes near it.
    static constexpr qint64 MaxPackFileSize = 32 * 1024 * 1024;

    // Pack files are looked up in appFolder; "NetArchive" is read from and
    // written to the settings file at settingsPath. The settings model
    // follows the pack list, so that saving the settings writes every pack.
    NetCatalogue(QString appFolder, QString settingsPath, NetPackListModel* packs,
                 NetImageListModel* pictures, SettingsModel* settings = nullptr);

    // Told the named pack file when an answer to its prompt was wrong (not
    // when the prompt was cancelled): the pack has been left unticked.
    using WrongPasswordNotice = std::function<void(const QString& packFileName)>;

    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    void setWrongPasswordNotice(WrongPasswordNotice notice) { m_wrongPassword = std::move(notice); }

    // reloadPacks: the pack list anew, then the picture list.
    void reloadPacks();
    // rebuildPictureList: the picture list anew from the packs in use (marks cleared).
    void rebuildPictureList();

    // The address of the pack's contact sheet ("wlp_preview.jpg" in its base
    // folder), empty when the pack gives no base address. A protected pack
    // gives one only once its password has been accepted.
    QString previewAddress(int row) const;

private:
    // The password prompt for one row: true when the answer was right. The
    // result is remembered at once either way.
    bool askPassword(int row, const QByteArray& password);
    void remember(const QString& fileName, const QString& value);
    void followPacks();

    QString m_folder;
    QString m_settingsPath;
    NetPackListModel* m_packs;
    NetImageListModel* m_pictures;
    SettingsModel* m_settings;
    PasswordPrompt m_prompt;
    WrongPasswordNotice m_wrongPassword;
};
