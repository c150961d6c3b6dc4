// The program's icon from the PNG sizes compiled into the resources.
#include "ui/icons.h"

#include <QDir>

namespace ui {

QIcon programIcon() {
    QIcon icon;
    const QDir sizes(QStringLiteral(":/ostrelle/icons"));
    // Each file is one size; QIcon reads the size from the file and picks the nearest.
    for (const QString& file : sizes.entryList(QDir::Files)) icon.addFile(sizes.filePath(file));
    return icon;
}

}  // namespace ui
