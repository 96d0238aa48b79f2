#include "ui/appwindow.h"
#include "ui/signalquit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessorin"));
    quitOnTerminationSignals();

    AppWindow window(QStringLiteral("Tessorin"));
    window.show();
    return app.exec();
}
