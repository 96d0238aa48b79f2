// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/recordingdialogs.h"

namespace {

QStringList textsOf(const QList<RecordingDialogs::Call>& calls)
{
    QStringList out;
    for (const RecordingDialogs::Call& c : calls)
        out.append(c.text);
    return out;
}

} // namespace

bool RecordingDialogs::ask(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                           const QString& text, Buttons buttons)
{
    calls.append({Call::Ask, icon, title, text, buttons, owner, {}, {}});
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

UserDialogs::SaveAnswer RecordingDialogs::askToSave(QWidget* owner, const SaveQuestion& question)
{
    Call call{Call::AskToSave,
              QMessageBox::Warning,
              question.title,
              question.text,
              Buttons::YesNo,
              owner,
              {},
              {question.save, question.discard, question.cancel}};
    calls.append(call);
    return saveAnswers.isEmpty() ? SaveAnswer::Cancel : saveAnswers.takeFirst();
}

void RecordingDialogs::tell(QWidget* owner, QMessageBox::Icon icon, const QString& title,
                            const QString& text)
{
    calls.append({Call::Tell, icon, title, text, Buttons::YesNo, owner, {}, {}});
}

QString RecordingDialogs::pickFolder(QWidget* owner, const QString& prompt, const QString& start)
{
    calls.append(
        {Call::PickFolder, QMessageBox::NoIcon, prompt, start, Buttons::YesNo, owner, {}, {}});
    return folders.isEmpty() ? QString() : folders.takeFirst();
}

bool RecordingDialogs::open(const QString& pathOrUrl)
{
    calls.append({Call::Open, QMessageBox::NoIcon, {}, pathOrUrl, Buttons::YesNo, nullptr, {}, {}});
    return openSucceeds;
}

std::optional<QString> RecordingDialogs::askPassword(QWidget* owner, const QString& title,
                                                     const QString& prompt, QPoint topLeft)
{
    calls.append({Call::Password,
                  QMessageBox::NoIcon,
                  title,
                  prompt,
                  Buttons::OkCancel,
                  owner,
                  topLeft,
                  {}});
    return passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
}

QList<RecordingDialogs::Call> RecordingDialogs::callsOf(Call::Kind kind) const
{
    QList<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out.append(c);
    return out;
}

QStringList RecordingDialogs::asked() const
{
    return textsOf(callsOf(Call::Ask));
}

QStringList RecordingDialogs::told() const
{
    return textsOf(callsOf(Call::Tell));
}

QStringList RecordingDialogs::opened() const
{
    return textsOf(callsOf(Call::Open));
}
