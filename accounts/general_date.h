// A date-time in the runtime's general date format of the user's locale.
#pragma once

#include <QLocale>
#include <QString>

#include "accounts/remote_time.h"

namespace accounts {

// The locale's short date, a space and its long time without a time-zone name; the date alone
// when the time is exactly midnight.
QString generalDateText(const DateTime& value, const QLocale& locale = QLocale::system());

}  // namespace accounts
