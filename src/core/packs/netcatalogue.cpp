// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/packs/netcatalogue.h"

#include "core/logging.h"
#include "core/packs/packformat.h"
#include "core/settings/netarchive.h"
#include "core/settings/profile.h"
#include "core/settings/settingsmodel.h"
#include "core/util/cp1252.h"
#include "core/util/fileutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray encipher(const QByteArray& password)
{
    return password.isEmpty() ? QByteArray() : encipherText(password, packFixedKey());
}

QByteArray decipher(const QByteArray& stored)
{
    return stored.isEmpty() ? QByteArray() : decipherText(stored, packFixedKey());
}

// Opens a pack file for one of the reader passes; says in the log why not.
bool openPack(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (info.size() > NetCatalogue::MaxPackFileSize) {
        qCWarning(lcPacks).noquote()
            << "pack list left out, larger than" << NetCatalogue::MaxPackFileSize
            << "bytes:" << file.fileName();
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPacks).noquote()
            << "pack list unreadable:" << file.fileName() << "-" << file.errorString();
        return false;
    }
    return true;
}

} // namespace

NetCatalogue::NetCatalogue(QString appFolder, QString settingsPath, NetPackListModel* packs,
                           NetImageListModel* pictures, SettingsModel* settings)
    : m_folder(withSlash(std::move(appFolder))), m_settingsPath(std::move(settingsPath)),
      m_packs(packs), m_pictures(pictures), m_settings(settings)
{
    Q_ASSERT(m_packs && m_pictures);
    if (m_settings)
        QObject::connect(m_packs, &NetPackListModel::packsChanged, m_settings,
                         [this] { followPacks(); });
}

void NetCatalogue::followPacks()
{
    QList<NetArchiveEntry> entries;
    for (const NetPack& pack : m_packs->packs())
        entries.append({pack.fileName, pack.checked, pack.accepted});
    m_settings->setNetArchive(entries);
}

void NetCatalogue::remember(const QString& fileName, const QString& value)
{
    ProfileFile file(m_settingsPath);
    QString error;
    if (!file.write(NetArchiveSection.toString(), fileName, value, &error))
        qCWarning(lcPacks).noquote() << "pack" << fileName << "not remembered:" << error;
}

bool NetCatalogue::askPassword(int row, const QByteArray& password)
{
    const QString fileName = m_packs->pack(row).fileName;
    // The answer's mark and password are written to the file here and now.
    const SettingsModel::ProgramChange alreadyWritten(m_settings);
    const std::optional<QString> answer = m_prompt ? m_prompt(fileName) : std::nullopt;
    // Exact and case-sensitive: the answer must be the pack's own bytes. A
    // character the code page cannot hold is never part of a password.
    const bool right =
        answer && cp1252::canEncode(*answer) && cp1252::fromUnicode(*answer) == password;
    const QByteArray accepted = right ? encipher(password) : QByteArray();
    m_packs->setAccepted(row, accepted);
    m_packs->setMarked(row, right);
    remember(fileName, netArchiveValue(right, accepted));
    qCInfo(lcPacks).noquote() << "password for" << fileName
                              << (right    ? "accepted"
                                  : answer ? "wrong"
                                           : "not given");
    // A cancel is the user's own choice; a wrong answer would otherwise look
    // like a pack that ignores its tick.
    if (answer && !right && m_wrongPassword)
        m_wrongPassword(fileName);
    return right;
}

void NetCatalogue::reloadPacks()
{
    const QFileInfoList files = QDir(m_folder).entryInfoList({QStringLiteral("*.wlp")}, QDir::Files,
                                                             QDir::Name | QDir::IgnoreCase);
    const ProfileFile settings(m_settingsPath);
    // The packs as the file has them: nothing the user changed.
    const SettingsModel::ProgramChange asInTheFile(m_settings);

    std::vector<NetPack> packs;
    std::vector<QByteArray> passwords;
    // A remembered password that no longer fits asks again, once the list is
    // up, so that the question has a row to answer for.
    std::vector<int> toAsk;
    packs.reserve(size_t(files.size()));
    for (const QFileInfo& info : files) {
        PackCatalogue catalogue;
        QFile file(info.filePath());
        if (openPack(file))
            catalogue = readPackCatalogue(file);
        NetPack pack;
        pack.fileName = info.fileName();
        pack.imageCount = catalogue.imageCount;
        pack.tag = encipher(catalogue.password);

        const QString remembered = settings.read(NetArchiveSection, pack.fileName);
        if (remembered.size() > 1) {
            // A remembered password: it must still be the pack's. A pack that
            // is plain now stays off.
            if (!catalogue.password.isEmpty() &&
                decipher(netArchivePassword(remembered)) == catalogue.password) {
                pack.accepted = pack.tag;
                pack.checked = true;
            } else if (!catalogue.password.isEmpty()) {
                toAsk.push_back(int(packs.size()));
            }
        } else {
            pack.checked = remembered == u"1";
        }
        packs.push_back(std::move(pack));
        passwords.push_back(catalogue.password);
    }

    m_packs->setPacks(std::move(packs));
    for (int row : toAsk)
        askPassword(row, passwords[size_t(row)]);
    qCInfo(lcPacks) << "pack lists:" << m_packs->entryCount()
                    << "in use:" << m_packs->markedCount();
    rebuildPictureList();
}

void NetCatalogue::rebuildPictureList()
{
    std::vector<NetPicture> pictures;
    for (int row = 0; row < m_packs->entryCount(); ++row) {
        if (!m_packs->isMarked(row))
            continue;
        const NetPack& pack = m_packs->pack(row);
        const QByteArray password = decipher(pack.tag);
        if (!pack.tag.isEmpty() && decipher(pack.accepted) != password) {
            if (!askPassword(row, password))
                continue;
        }
        QFile file(m_folder + m_packs->pack(row).fileName);
        if (!fileExists(file.fileName()) || !openPack(file))
            continue; // gone since the list was made: nothing to add
        const QList<PackListEntry> entries = readPackListing(file, password);
        for (const PackListEntry& e : entries)
            pictures.push_back({e.address, e.sizeText, pack.fileName});
    }
    m_pictures->setPictures(std::move(pictures));
    qCInfo(lcPacks) << "net pictures:" << m_pictures->entryCount();
}

QString NetCatalogue::previewAddress(int row) const
{
    if (row < 0 || row >= m_packs->entryCount())
        return {};
    const NetPack& pack = m_packs->pack(row);
    if (!pack.tag.isEmpty() && pack.accepted != pack.tag)
        return {};
    const QString base = findPackAddress(m_folder, pack.fileName, decipher(pack.tag));
    return base.isEmpty() ? QString() : base + QStringLiteral("wlp_preview.jpg");
}
