// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The mouse on the internet page's two lists. A press selects the entry under
// the pointer (a picture pressed becomes the one net changes go on from); a
// right press offers "&Anteprima..." for the pack's contact sheet or for the
// picture itself; a double-click on a picture applies it at once. The hover
// texts count the entries.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class NetImageListModel;
class NetPackListModel;
class QMenu;
class QTreeView;

class NetListActions : public QObject
{
    Q_OBJECT
public:
    enum class PreviewKind
    {
        None,
        PackSheet, // the pack's contact sheet
        Picture    // one picture of the list
    };
    // What "&Anteprima..." would fetch: set by the last right press.
    struct Preview
    {
        QString address;
        PreviewKind kind = PreviewKind::None;
    };
    // Texts from the language file; the built-in ones until one supplies them.
    struct Texts
    {
        QString packsTitle = QStringLiteral("Liste su internet");
        QString packsText = QStringLiteral("Spunta le liste da cui scaricare gli sfondi.");
        QString picturesTitle = QStringLiteral("Immagini");
        QString picturesText =
            QStringLiteral("Le immagini delle liste spuntate; doppio clic per usarne una subito.");
    };

    // `sheetAddress` gives the contact-sheet address of a pack row, empty
    // when the pack has none.
    NetListActions(NetPackListModel* packs, QTreeView* packView, NetImageListModel* pictures,
                   QTreeView* pictureView, std::function<QString(int)> sheetAddress,
                   QObject* parent = nullptr);

    void setTexts(const Texts& texts) { m_texts = texts; }
    const Texts& texts() const { return m_texts; }
    const Preview& pendingPreview() const { return m_preview; }
    QMenu* menu() const { return m_menu; }

    // The hover titles: "title (in use/all)" and "title (all)".
    QString packsHoverTitle() const;
    QString picturesHoverTitle() const;

    // What a double-click on the picture at this 0-based row does.
    void applyPicture(int row);
    // What "&Anteprima..." does.
    void preview();

Q_SIGNALS:
    // Mark the picture at this row of the net list shown and apply it now,
    // unless a change runs (the controller knows).
    void applyNetPicture(int row);
    // Fetch and show this address in the viewer.
    void previewRequested(const QString& address, NetListActions::PreviewKind kind);
    // Show the F_NET menu here (tests catch it instead of a real menu).
    void menuRequested(QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool press(QTreeView* view, const class QMouseEvent* mouse);
    void followCurrent(int row);
    void updateHover(QTreeView* view);

    NetPackListModel* m_packs;
    QPointer<QTreeView> m_packView;
    NetImageListModel* m_pictures;
    QPointer<QTreeView> m_pictureView;
    std::function<QString(int)> m_sheetAddress;
    QMenu* m_menu = nullptr;
    Texts m_texts;
    Preview m_preview;
    // The row under the last press on each list; -1 when it was not on a row.
    int m_packPressed = -1;
    int m_picturePressed = -1;
};
