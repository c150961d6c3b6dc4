// Reverse lookups as jobs of the lookup threads, their answers posted to the owner's thread.
#include "core/threaded_name_lookups.h"

namespace core {

// Each lookup leaves its callback in a map under a new id, while a job carrying that id goes to
// the lookup threads. The name comes back through post_, and settle takes the entry out and calls
// the callback. The map has no lock, so lookUp, abandon, pending and the posted work must share
// one thread.
void ThreadedNameLookups::Desk::settle(std::uint64_t id, const std::optional<std::string>& name) {
    const auto found = asked.find(id);
    if (found == asked.end()) return;
    // Moved out and erased first, so that an answer may itself call lookUp or abandon.
    Answer answer = std::move(found->second.answer);
    asked.erase(found);
    if (name) answer(*name);
}

ThreadedNameLookups::ThreadedNameLookups(std::shared_ptr<ReverseResolver> resolver, Post post)
    : resolver_(std::move(resolver)),
      post_(std::move(post)),
      desk_(std::make_shared<Desk>()),
      round_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      threads_({kUseful, kMostThreads}) {}

// The threads go first, so that nothing is posted once this has gone.
ThreadedNameLookups::~ThreadedNameLookups() = default;

void ThreadedNameLookups::lookUp(const IpAddress& address, std::chrono::milliseconds bound,
                                 Answer answer) {
    const auto now = Clock::now();
    // A job past its deadline hands nothing over, so its entry would otherwise stay.
    std::erase_if(desk_->asked, [now](const auto& entry) { return entry.second.deadline <= now; });
    const std::uint64_t id = ++nextId_;
    desk_->asked.emplace(id, Asked{now + bound, std::move(answer)});
    const std::uint64_t round = round_->load();
    threads_.run({now + bound, [r = round_, round] { return r->load() == round; },
                  [resolver = resolver_, post = post_, desk = std::weak_ptr(desk_), id, address] {
                      std::optional<std::string> name = resolver->nameOf(address);
                      return std::function<void()>([post, desk, id, name = std::move(name)] {
                          post([desk, id, name] {
                              // Work already posted may run after the destructor; the lock then
                              // fails.
                              if (const auto d = desk.lock()) d->settle(id, name);
                          });
                      });
                  }});
}

void ThreadedNameLookups::abandon() {
    desk_->asked.clear();
    // Jobs from round 0 now read 1 and are unwanted; dropUnwanted relies on this coming first.
    ++*round_;
    threads_.dropUnwanted();
}

void ThreadedNameLookups::prepare() { threads_.prepare(); }

std::size_t ThreadedNameLookups::pending() const {
    const auto now = Clock::now();
    std::size_t n = 0;
    for (const auto& [id, asked] : desk_->asked)
        if (asked.deadline > now) ++n;
    return n;
}

int ThreadedNameLookups::threads() const { return threads_.threads(); }

}  // namespace core
