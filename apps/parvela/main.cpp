#include "ui/appwindow.h"
#include "ui/signalquit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvela"));
    // Until the tray icon keeps the program alive, closing the window ends it.
    QApplication::setQuitOnLastWindowClosed(true);
    quitOnTerminationSignals();

    AppWindow window(QStringLiteral("Parvela"));
    window.show();
    return app.exec();
}
