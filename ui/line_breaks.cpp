// CR LF to and from the text widgets' line feed.
#include "ui/line_breaks.h"

namespace ui {

QString toDisplay(const std::string& text) {
    return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string fromDisplay(const QString& text) {
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
}

}  // namespace ui
