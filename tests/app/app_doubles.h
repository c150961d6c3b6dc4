// A test double of every platform service the main window is given, ready to hand to it.
#pragma once

#include "app/app_services.h"
#include "core/socket_library.h"
#include "dns/mx_query_context.h"
#include "dns/system_mx_sources.h"
#include "tests/support/call_log.h"
#include "tests/support/fake_connected_state.h"
#include "tests/support/fake_host_resolver.h"
#include "tests/support/fake_name_lookups.h"
#include "tests/support/fixed_system_names.h"
#include "tests/support/scripted_account_lookup.h"
#include "tests/support/scripted_echo.h"
#include "tests/support/scripted_echo_sender.h"
#include "tests/support/scripted_time_of_day.h"
#include "tests/support/scripted_user_enum.h"

namespace test {

struct AppDoubles {
    AppServices services() {
        return {sockets,  resolver,       echo,
                mxQuery,  connectedState, {time, users, lookup, names},
                hopNames, monitorEcho,    monitorNames};
    }

    Log log;
    core::NullSocketLibrary sockets;
    FakeHostResolver resolver;
    ScriptedEcho echo{log};
    dns::SystemMxSources dnsSources;
    dns::MxQueryContext mxQuery{dnsSources.platform(sockets, resolver)};
    FakeConnectedState connectedState;
    ScriptedTimeOfDay time;
    ScriptedUserEnum users;
    ScriptedAccountLookup lookup;
    FixedSystemNames names;
    FakeNameLookups hopNames;
    ScriptedEchoSender monitorEcho;
    FakeNameLookups monitorNames;
};

}  // namespace test
