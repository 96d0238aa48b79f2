// SPDX-License-Identifier: GPL-3.0-or-later

// The preview loader: fetches one address into "FromNETtemp.jpg", hands it to
// the viewer and closes; a failed transfer opens no viewer and the loader
// stays to say why; Esc during a transfer that never ends cancels it and
// closes the loader at once.

#include "gui/parvela/previewloader.h"

#include "support/httptestserver.h"
#include "support/testfiles.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Loader
{
    explicit Loader(const TempFolder& dir)
    {
        manager.setProxy(QNetworkProxy::NoProxy);
        owner.resize(600, 400);
        owner.show();
        loader = new PreviewLoader(&owner, dir.path(), &manager);
        shown = std::make_unique<QSignalSpy>(loader.data(), &PreviewLoader::showPicture);
        loader->show();
    }
    bool waitClosed()
    {
        return waitUntil([&] { return !loader || !loader->isVisible(); }, 15000);
    }

    QNetworkAccessManager manager;
    QWidget owner;
    QPointer<PreviewLoader> loader;
    std::unique_ptr<QSignalSpy> shown;
};

} // namespace

TEST(PreviewLoader, ShowsWhatArrivedAndClosesItselfOrStaysToSayWhyNot)
{
    TempFolder dir;
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    server.serve(QStringLiteral("/wlp_preview.jpg"), "sheet bytes", "image/jpeg");
    server.serve(QStringLiteral("/gone.jpg"), "<html>404</html>", "text/html", 404);

    {
        Loader l(dir);
        // Centred on its owner.
        EXPECT_EQ(l.loader->frameGeometry().center().x() / 4,
                  l.owner.frameGeometry().center().x() / 4);
        ASSERT_TRUE(l.loader->fetchPreview(server.url("/wlp_preview.jpg")));
        ASSERT_TRUE(l.waitClosed());
        ASSERT_EQ(l.shown->count(), 1);
        const QString path = l.shown->first().at(0).toString();
        EXPECT_EQ(path, dir.filePath(QStringLiteral("FromNETtemp.jpg")));
        EXPECT_EQ(readFile(path), "sheet bytes");
    }
    {
        Loader l(dir);
        ASSERT_TRUE(l.loader->fetchPreview(server.url("/gone.jpg")));
        ASSERT_TRUE(
            waitUntil([&] { return !l.loader || !l.loader->download().isRunning(); }, 15000));
        EXPECT_EQ(l.shown->count(), 0);
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("FromNETtemp.jpg"))), "sheet bytes");
        ASSERT_FALSE(l.loader.isNull());
        EXPECT_TRUE(l.loader->isVisible());
        EXPECT_EQ(l.loader->statusText(),
                  QStringLiteral("Nessuna anteprima: il server ha risposto HTTP 404"));
        // All of it fits the window, which has grown for it if need be.
        const auto* text = l.loader->findChild<QLabel*>(QStringLiteral("lblMON"));
        ASSERT_NE(text, nullptr);
        EXPECT_LE(text->heightForWidth(text->width()), text->height());
        EXPECT_LE(text->geometry().bottom(), l.loader->height());
        l.loader->close();
        EXPECT_TRUE(l.waitClosed());
    }
}

TEST(PreviewLoader, EscOrACloseCancelsATransferThatNeverEnds)
{
    TempFolder dir;
    HttpTestServer server;
    ASSERT_TRUE(server.listen());
    server.serveStalled(QStringLiteral("/slow.jpg"), "abc", 100000);
    // A close is the close box's, or the settings window's as it closes.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Esc" : "close");
        Loader l(dir);
        ASSERT_TRUE(l.loader->fetchPreview(server.url("/slow.jpg")));
        ASSERT_TRUE(
            waitUntil([&] { return l.loader->statusText() != QStringLiteral("..."); }, 5000));
        if (escape)
            QTest::keyClick(l.loader.data(), Qt::Key_Escape);
        else
            l.loader->close();
        ASSERT_TRUE(waitUntil([&] { return !l.loader || !l.loader->isVisible(); }, 2000));
        EXPECT_TRUE(!l.loader || !l.loader->download().isRunning());
        EXPECT_EQ(l.shown->count(), 0);
        EXPECT_TRUE(l.owner.isVisible()); // only the loader closes
    }
}
