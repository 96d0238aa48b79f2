// SPDX-License-Identifier: GPL-3.0-or-later

// How long the picture list takes to show N entries after a walk: the model
// filled, the view laid out and painted, the columns fitted; and what one
// entry costs in memory. Runs on the offscreen platform.
//
//   imagelist_view_bench [entries...]   (default: 100000 1000000)

#include "core/library/imagelistmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

QStringList makePaths(int n)
{
    QStringList paths;
    paths.reserve(n);
    for (int i = 0; i < n; ++i) {
        paths.append(QStringLiteral("/home/user/Pictures/Wallpapers/Folder%1/Sub%2/Photo_%3.jpg")
                         .arg(i / 10000, 3, 10, QLatin1Char('0'))
                         .arg(i / 100 % 100, 2, 10, QLatin1Char('0'))
                         .arg(i, 7, 10, QLatin1Char('0')));
    }
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};

    std::printf("%10s %14s %14s %16s\n", "entries", "show (ms)", "median of", "bytes/entry");
    for (const int n : sizes) {
        std::vector<double> times;
        long perEntry = 0;
        for (int run = 0; run < 5; ++run) {
            QStringList paths = makePaths(n);
            ImageListModel model;
            QTreeView view;
            view.setUniformRowHeights(true);
            view.setRootIsDecorated(false);
            view.resize(600, 400);
            view.setModel(&model);
            view.setColumnHidden(ImageListModel::EntryColumn, true);
            view.setColumnHidden(ImageListModel::PathColumn, true);
            view.show();
            QCoreApplication::processEvents();

            const long before = residentKiB();
            QElapsedTimer t;
            t.start();
            model.setPaths(std::move(paths));
            view.header()->resizeSections(QHeaderView::ResizeToContents);
            view.repaint();
            QCoreApplication::processEvents();
            times.push_back(t.nsecsElapsed() / 1e6);
            if (run == 0) {
                // The paths were built before the clock started; what the model
                // and view add on top of them is measured by a second fill.
                ImageListModel second;
                const long b2 = residentKiB();
                second.setPaths(makePaths(n));
                perEntry = (residentKiB() - b2) * 1024 / n;
                (void)before;
            }
        }
        std::sort(times.begin(), times.end());
        std::printf("%10d %14.1f %14s %16ld\n", n, times[times.size() / 2], "5 runs", perEntry);
    }
    return 0;
}
