// Making the platform objects in the order they depend on each other.
#include "app/system_services.h"

#include <utility>

#include "accounts/named_sources.h"
#include "accounts/netapi_client.h"
#include "ui/ui_thread.h"

// Builds the platform objects once and bundles them for the windows. The trace and the monitor get
// separate name lookups, echo objects and waiters, but run the same probe command: echo_ takes it
// before monitorEcho_ moves it away, which rests on the members' order in the class. Call
// reachNamedComputers() before services() if the bundle is to cover named computers.
SystemServices::SystemServices(SystemServicesOptions options)
    : names_(std::make_shared<core::SystemReverseResolver>(), ui::postToUiThread),
      monitorNames_(std::make_shared<core::SystemReverseResolver>(), ui::postToUiThread),
      echo_(options.probeCommand, probeWaiter_),
      monitorEcho_(std::move(options.probeCommand), monitorWaiter_),
      dnsSources_(dns::ResolverPaths{.resolvConf = std::move(options.resolvConf)}),
      mxQuery_(dnsSources_.platform(sockets_, resolver_), options.lookup) {}

// Defined here, where the types the header only declares are complete, as the unique_ptr members
// need to delete them.
SystemServices::~SystemServices() = default;

void SystemServices::reachNamedComputers(std::vector<std::string> netapiCommand,
                                         accounts::CredentialsPrompt& prompt) {
    netapi_ = std::make_unique<accounts::NetapiClient>(std::move(netapiCommand), prompt);
    namedTime_ = std::make_unique<accounts::NamedTimeOfDay>(accountSources_.clock, *netapi_);
    namedUsers_ = std::make_unique<accounts::NamedUserEnum>(accountSources_.passwd, *netapi_);
}

accounts::AccountServices SystemServices::accountServices() {
    // Null until reachNamedComputers() has run.
    if (!netapi_) return accountSources_.services();
    return {*namedTime_, *namedUsers_, accountSources_.nameService, accountSources_.systemNames};
}

AppServices SystemServices::services() {
    return {sockets_,          resolver_, echo_,        mxQuery_,     connectedState_,
            accountServices(), names_,    monitorEcho_, monitorNames_};
}
