#include "core/creator/creatorfont.h"

#include <QFontDatabase>
#include <QStringList>

QFont creatorFont()
{
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"Trebuchet MS", "DejaVu Sans", "Liberation Sans"}) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
            QFont font(QString::fromLatin1(family));
            font.setPointSizeF(7.8);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(7.8);
    return font;
}
