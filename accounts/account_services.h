// The sources the account tools work through, made once by the program and handed down.
#pragma once

#include "accounts/account_lookup.h"
#include "accounts/system_names.h"
#include "accounts/time_of_day.h"
#include "accounts/user_enum.h"

namespace accounts {

struct AccountServices {
    TimeOfDaySource& time;
    UserEnumSource& users;
    AccountLookup& lookup;
    SystemNames& names;
};

}  // namespace accounts
