// This computer's sources for the account tools, owned together.
#pragma once

#include "accounts/account_services.h"

namespace accounts {

struct LocalSources {
    ClockTimeOfDay clock;
    PasswdUserEnum passwd;
    NameServiceLookup nameService;
    PosixSystemNames systemNames;

    AccountServices services() { return {clock, passwd, nameService, systemNames}; }
};

}  // namespace accounts
