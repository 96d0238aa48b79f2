// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The picture list's mouse actions: a header click sorts by name (first
// descending, then flipping), a double-click applies the selected picture at
// once, a right press opens the picture under the mouse in the image viewer,
// and the list's hover text counts its entries.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ImageListModel;
class QTreeView;

class ImageListActions : public QObject
{
    Q_OBJECT
public:
    // Texts from the language file; empty until one supplies them.
    struct Texts
    {
        QString hoverText;  // "lisIMGms"
        QString hoverTitle; // "lisIMGmt"
    };

    ImageListActions(ImageListModel* model, QTreeView* view, QObject* parent = nullptr);

    void setTexts(const Texts& texts) { m_texts = texts; }
    const Texts& texts() const { return m_texts; }
    // The file test made before opening the viewer; tests replace it.
    void setFileExists(std::function<bool(const QString&)> exists);

    // Header click: flips the direction (ascending to descending and back)
    // and sorts by the clicked column.
    void sortByColumn(int column);
    // While this says a change runs, a double-click does nothing: it must not
    // mark a picture that will not be shown.
    void setChangeBusy(std::function<bool()> busy) { m_busy = std::move(busy); }
    // Double-click: the selected entry becomes currentRow, is marked
    // shown, and is applied. Nothing without a selected entry.
    void applySelected();

    // The hover title: title + " (" + entries + ")".
    QString hoverTitle() const;

Q_SIGNALS:
    // Apply the picture at this row as the wallpaper now
    // (applyLocalPicture); the next automatic change keeps its time.
    void applyPicture(int row);
    // Show this picture in the image viewer (showPictureViewer).
    void showPicture(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImageListModel* m_model;
    QPointer<QTreeView> m_view;
    Texts m_texts;
    std::function<bool(const QString&)> m_fileExists;
    std::function<bool()> m_busy;
};
