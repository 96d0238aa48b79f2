// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A UserDialogs that shows nothing: it writes down every question, message,
// folder request and open, and answers from what the test scripted.

#include "gui/common/userdialogs.h"

#include <QList>
#include <QStringList>

class RecordingDialogs final : public UserDialogs
{
public:
    struct Call
    {
        enum Kind
        {
            Ask,
            Tell,
            PickFolder,
            Open,
            Password,
            AskToSave
        } kind;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;                    // the prompt for PickFolder
        QString text;                     // the start folder for PickFolder, the target for Open
        Buttons buttons = Buttons::YesNo; // for Ask only
        // The window the box would be centred on; only ever compared, it may
        // be gone by the time the test looks.
        const QWidget* owner = nullptr;
        QPoint at;           // the box's top-left corner, for Password
        QStringList choices; // the button captions, for AskToSave
    };

    bool ask(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
             Buttons buttons) override;
    void tell(QWidget* owner, QMessageBox::Icon icon, const QString& title,
              const QString& text) override;
    QString pickFolder(QWidget* owner, const QString& prompt, const QString& start) override;
    SaveAnswer askToSave(QWidget* owner, const SaveQuestion& question) override;
    bool open(const QString& pathOrUrl) override;
    std::optional<QString> askPassword(QWidget* owner, const QString& title, const QString& prompt,
                                       QPoint topLeft) override;

    // Answers in order; when they run out, questions get `defaultAnswer`,
    // folder requests an empty folder (cancelled), opens `openSucceeds`.
    QList<bool> answers;
    bool defaultAnswer = false;
    QStringList folders;
    bool openSucceeds = true;
    // Typed passwords in order (nullopt: cancelled); when they run out, cancelled.
    QList<std::optional<QString>> passwords;
    // Answers to save questions in order; when they run out, Cancel.
    QList<SaveAnswer> saveAnswers;

    QList<Call> calls;
    QList<Call> callsOf(Call::Kind kind) const;
    // The texts of the questions asked and of the messages told, in order.
    QStringList asked() const;
    QStringList told() const;
    QStringList opened() const;
};
