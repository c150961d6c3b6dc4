// The machine's own platform objects behind every window, made once for a run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "accounts/local_sources.h"
#include "app/app_services.h"
#include "connection/kernel_connected_state.h"
#include "core/host_resolver.h"
#include "core/socket_library.h"
#include "core/threaded_name_lookups.h"
#include "dns/mx_query_context.h"
#include "dns/system_mx_sources.h"
#include "trace/probe_echo_sender.h"
#include "trace/probe_echo_service.h"
#include "ui/event_loop_waiter.h"

namespace accounts {
class CredentialsPrompt;
class NamedTimeOfDay;
class NamedUserEnum;
class NetapiClient;
}  // namespace accounts

struct SystemServicesOptions {
    std::vector<std::string> probeCommand;  // starts the ICMP helper
    std::string resolvConf = "/etc/resolv.conf";
    dns::MxQueryOptions lookup = {};
};

class SystemServices {
  public:
    explicit SystemServices(SystemServicesOptions options);
    ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    // From now on the time and the accounts of a named computer come through the helper that
    // netapiCommand starts; until then only this computer's are known.
    void reachNamedComputers(std::vector<std::string> netapiCommand,
                             accounts::CredentialsPrompt& prompt);

    AppServices services();
    accounts::AccountServices accountServices();

  private:
    core::NullSocketLibrary sockets_;
    core::SystemHostResolver resolver_;
    core::ThreadedNameLookups names_;
    core::ThreadedNameLookups monitorNames_;
    ui::EventLoopWaiter probeWaiter_;
    trace::ProbeEchoService echo_;
    ui::EventLoopWaiter monitorWaiter_;
    trace::ProbeEchoSender monitorEcho_;
    dns::SystemMxSources dnsSources_;
    dns::MxQueryContext mxQuery_;
    connection::KernelConnectedState connectedState_;
    accounts::LocalSources accountSources_;
    std::unique_ptr<accounts::NetapiClient> netapi_;
    std::unique_ptr<accounts::NamedTimeOfDay> namedTime_;
    std::unique_ptr<accounts::NamedUserEnum> namedUsers_;
};
