// Qt's locale formats, with the zone fields ('t') of the long time taken out.
#include "accounts/general_date.h"

#include <QDate>
#include <QTime>

namespace accounts {

namespace {

// Drops every unquoted run of 't' and the blanks it leaves.
QString withoutZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out.append(c);
    }
    return out.simplified();
}

}  // namespace

QString generalDateText(const DateTime& value, const QLocale& locale) {
    const QString date =
        locale.toString(QDate(value.year, value.month, value.day), QLocale::ShortFormat);
    if (value.hour == 0 && value.minute == 0 && value.second == 0) return date;
    const QTime time(value.hour, value.minute, value.second);
    return date + QLatin1Char(' ') +
           locale.toString(time, withoutZone(locale.timeFormat(QLocale::LongFormat)));
}

}  // namespace accounts
