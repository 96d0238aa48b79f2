// SPDX-License-Identifier: GPL-3.0-or-later

#include "gui/common/userdialogs.h"

#include "core/wallpaper/openwithdesktop.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Backs UserDialogs::system(); each method runs a modal exec() and blocks until the user answers.
class SystemDialogs final : public UserDialogs
{
public:
    bool ask(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
             Buttons buttons) override
    {
        const bool yesNo = buttons == Buttons::YesNo;
        // Only the positive button counts: any other result of exec(), including closing the box,
        // gives false.
        const QMessageBox::StandardButton yes = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
        const QMessageBox::StandardButton no = yesNo ? QMessageBox::No : QMessageBox::Cancel;
        QMessageBox box(icon, title, text, yes | no, owner);
        box.setDefaultButton(no);
        return box.exec() == yes;
    }

    SaveAnswer askToSave(QWidget* owner, const SaveQuestion& question) override
    {
        // The box starts with no buttons so the three captions can come from the question; their
        // roles decide where the style places them.
        QMessageBox box(QMessageBox::Warning, question.title, question.text, QMessageBox::NoButton,
                        owner);
        QPushButton* save = box.addButton(question.save, QMessageBox::AcceptRole);
        QPushButton* discard = box.addButton(question.discard, QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(question.cancel, QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        // Any other outcome, such as Esc (the escape button is cancel), falls through to Cancel.
        if (box.clickedButton() == save)
            return SaveAnswer::Save;
        if (box.clickedButton() == discard)
            return SaveAnswer::Discard;
        return SaveAnswer::Cancel;
    }

    void tell(QWidget* owner, QMessageBox::Icon icon, const QString& title,
              const QString& text) override
    {
        QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
        box.exec();
    }

    QString pickFolder(QWidget* owner, const QString& prompt, const QString& start) override
    {
        // QFileDialog returns an empty string on cancel, which is the header's "empty when
        // cancelled".
        return QFileDialog::getExistingDirectory(owner, prompt, start);
    }

    bool open(const QString& pathOrUrl) override { return openWithDesktop(pathOrUrl); }

    std::optional<QString> askPassword(QWidget* owner, const QString& title, const QString& prompt,
                                       QPoint topLeft) override
    {
        QInputDialog box(owner);
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setInputMode(QInputDialog::TextInput);
        box.setTextEchoMode(QLineEdit::Password);
        // The field always starts blank.
        box.setTextValue(QString());
        // The box gets its size before it is moved, so `topLeft` places a box of its final size.
        box.adjustSize();
        box.move(topLeft);
        // A rejected box gives nullopt, so an accepted empty password stays distinguishable from a
        // cancel.
        if (box.exec() != QDialog::Accepted)
            return std::nullopt;
        return box.textValue();
    }
};

} // namespace

UserDialogs& UserDialogs::system()
{
    // Built on the first call and shared by every caller for the rest of the program.
    static SystemDialogs dialogs;
    return dialogs;
}
