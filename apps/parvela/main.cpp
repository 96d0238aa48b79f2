#include "core/lang/languagefiles.h"
#include "core/shell/apppaths.h"
#include "gui/common/signalquit.h"
#include "gui/parvela/parvelaapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvela"));
    QApplication::setDesktopFileName(QStringLiteral("parvela"));
    // The program lives in the notification area: closing the window only
    // hides it, and only an exit request ends the process.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    ParvelaApp parvela(AppPaths::resolve());
    // The language files installed with the program; run from the build
    // tree, those of the sources.
    parvela.setInstalledDataFolders(installedDataFolders(QCoreApplication::applicationDirPath(),
                                                         QStringLiteral(PARVELA_BUILD_DIR),
                                                         QStringLiteral(PARVELA_SOURCE_DATA_DIR)));
    if (!parvela.startUp())
        return 1;
    return app.exec();
}
