#include "gui/common/userdialogs.h"

#include "core/wallpaper/shellopen.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace {

class SystemDialogs final : public UserDialogs
{
public:
    bool ask(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text,
             Buttons buttons) override
    {
        const bool yesNo = buttons == Buttons::YesNo;
        const QMessageBox::StandardButton yes = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
        const QMessageBox::StandardButton no = yesNo ? QMessageBox::No : QMessageBox::Cancel;
        QMessageBox box(icon, title, text, yes | no, owner);
        box.setDefaultButton(no);
        return box.exec() == yes;
    }

    void tell(QWidget* owner, QMessageBox::Icon icon, const QString& title,
              const QString& text) override
    {
        QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
        box.exec();
    }

    QString pickFolder(QWidget* owner, const QString& prompt, const QString& start) override
    {
        return QFileDialog::getExistingDirectory(owner, prompt, start);
    }

    bool open(const QString& pathOrUrl) override { return shellOPEN(pathOrUrl); }

    std::optional<QString> askPassword(QWidget* owner, const QString& title, const QString& prompt,
                                       QPoint topLeft) override
    {
        QInputDialog box(owner);
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        box.setInputMode(QInputDialog::TextInput);
        box.setTextEchoMode(QLineEdit::Password);
        box.setTextValue(QString());
        box.adjustSize();
        box.move(topLeft);
        if (box.exec() != QDialog::Accepted)
            return std::nullopt;
        return box.textValue();
    }
};

} // namespace

UserDialogs& UserDialogs::system()
{
    static SystemDialogs dialogs;
    return dialogs;
}
