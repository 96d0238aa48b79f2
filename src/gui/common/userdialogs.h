// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one seam between the programs and the user's desktop: questions,
// messages, the folder picker and opening a file or address with its usual
// program. Windows take a UserDialogs* and default to the real one; tests hand
// them a recording one (tests/support/recordingdialogs.h) and script the answers.

#include <QMessageBox>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

class UserDialogs
{
public:
    // The two pairs of buttons the programs ask with; the negative one is the
    // default, so a stray Enter never confirms.
    enum class Buttons
    {
        YesNo,
        OkCancel
    };

    // A question about changes not yet saved, with its three buttons' captions.
    struct SaveQuestion
    {
        QString title;
        QString text;
        QString save;
        QString discard;
        QString cancel;
    };
    enum class SaveAnswer
    {
        Save,
        Discard,
        Cancel
    };

    virtual ~UserDialogs() = default;

    // `owner` is the window a box is centred on and blocks; null for none.
    // True for Yes or OK.
    virtual bool ask(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                     const QString& text, Buttons buttons) = 0;
    // Save, go on without saving, or stay. Cancel is the default and Esc's
    // answer, so a stray key neither loses the changes nor ends anything.
    virtual SaveAnswer askToSave(QWidget* owner, const SaveQuestion& question) = 0;
    // A message with an OK button.
    virtual void tell(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                      const QString& text) = 0;
    // The chosen folder, or empty when the user cancelled.
    virtual QString pickFolder(QWidget* owner, const QString& prompt, const QString& start) = 0;
    // A file, folder or address, with the desktop's default action.
    virtual bool open(const QString& pathOrUrl) = 0;
    // A password typed into a masked field, in a box whose top-left corner is
    // at `topLeft` (global pixels); nullopt when the user cancelled.
    virtual std::optional<QString> askPassword(QWidget* owner, const QString& title,
                                               const QString& prompt, QPoint topLeft) = 0;

    // Message boxes, the desktop's folder dialog and its default programs.
    static UserDialogs& system();
};
