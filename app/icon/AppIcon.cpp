/*
 * Builds one multi-size icon from whichever PNG sizes the program's resources hold.
 */
#include "app/icon/AppIcon.h"

#include <QFile>
#include <QString>

QIcon DatrelleIcon() {
    QIcon Icon;
    for (int Size : {16, 24, 32, 48, 64, 128, 256}) {
        // The single arg fills both %1 marks: 48 gives 48x48.
        const QString Name =
            QStringLiteral(":/datrelle/icons/hicolor/%1x%1/apps/datrelle.png").arg(Size);
        if (QFile::exists(Name))
            Icon.addFile(Name, QSize(Size, Size));
    }
    return Icon;
}
