// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/creator/tessorincli.h"
#include "core/lang/languagefiles.h"
#include "core/lang/tessorintexts.h"
#include "core/util/datafolders.h"
#include "gui/common/qttranslation.h"
#include "gui/common/signalquit.h"
#include "gui/tessorin/packmakerwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QProcessEnvironment>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    if (wantsCommandLine(arguments)) {
        // The command line needs no display: scripts run it on servers too.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Tessorin"));
        QCoreApplication::setApplicationVersion(QStringLiteral(TESSORIN_VERSION));
        QTextStream out(stdout);
        QTextStream err(stderr);
        QFile in;
        (void)in.open(stdin, QIODevice::ReadOnly);
        const int code = runTessorinCommand(arguments, out, err, in);
        out.flush();
        err.flush();
        return code;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessorin"));
    QApplication::setApplicationVersion(QStringLiteral(TESSORIN_VERSION));
    quitOnTerminationSignals();
    // Outside a full desktop Qt only knows the bare "hicolor" theme, which has
    // almost no file-type icons for the browser.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QApplication::setDesktopFileName(QStringLiteral("tessorin"));
    addInstalledIconFolder();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tessorin")));

    // The shipped language file of the user's locale (English for one without
    // a file), as Parvela's first start takes it: Tessorin's texts and Qt's
    // own dialogs speak it.
    const LanguageFiles languages(installedDataFolders(QCoreApplication::applicationDirPath(),
                                                       QStringLiteral(PARVELA_BUILD_DIR),
                                                       QStringLiteral(PARVELA_SOURCE_DATA_DIR)));
    const QString language = languages.pathOf(
        firstStartLanguage(QProcessEnvironment::systemEnvironment(), languages.list()));
    tessorintexts::use(tessorintexts::read(language));
    QtTranslation qtTranslation;
    if (!language.isEmpty())
        qtTranslation.use(readLanguageLocale(language));

    PackMakerWindow window;
    window.show();
    return app.exec();
}
