/*
 * Keeps one process-wide table of services by type, each registered as a ready instance or as a
 * factory that runs on the first lookup. Both routes append the type to a creation order once its
 * instance exists. The test reset walks that order backwards, so a service goes before those that
 * were made ahead of it.
 */
#include "app/core/services/service_locator.h"

#include <cxxabi.h>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

struct Entry {
  void* instance = nullptr;
  void (*deleter)(void*) = nullptr;
  std::function<void*()> factory;
  std::uint64_t sequence = 0;  // order of registration
};

struct Registry {
  std::unordered_map<std::type_index, Entry> entries;
  std::vector<std::type_index> creationOrder;  // instances, oldest first
  std::uint64_t nextSequence = 1;
};

// Deliberately never destroyed: services live until the process ends, and
// deleting them from a static destructor would run after Qt has shut down.
Registry& registry() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

void ServiceLocator::add(std::type_index type, void* instance, Deleter deleter, Factory factory) {
  auto& r = registry();
  if (r.entries.count(type)) {
    // Ownership passes in even when registration fails, so the rejected instance is deleted before
    // the throw.
    if (instance) deleter(instance);
    throw std::logic_error(std::string("Service registered twice: ") + type.name());
  }
  r.entries.emplace(type, Entry{instance, deleter, std::move(factory), r.nextSequence++});
  if (instance) r.creationOrder.push_back(type);
}

void* ServiceLocator::find(std::type_index type) {
  auto& r = registry();
  auto it = r.entries.find(type);
  if (it == r.entries.end()) return nullptr;
  Entry& e = it->second;
  if (!e.instance && e.factory) {
    // The factory may look up or register other services: rehashing an unordered_map leaves `e`
    // valid, though not `it`. Services it creates enter creationOrder first and so outlive this
    // one in a reset.
    void* made = e.factory();  // a factory that throws leaves the entry lazy
    e.instance = made;
    e.factory = nullptr;
    r.creationOrder.push_back(type);
  }
  return e.instance;
}

void ServiceLocator::throwNotRegistered(std::type_index type) {
  int status = 0;
  char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && readable) ? readable : type.name();
  std::free(readable);
  throw ServiceNotRegistered(name);
}

bool ServiceLocator::contains(std::type_index type) { return registry().entries.count(type) > 0; }

std::uint64_t ServiceLocator::registrationMark() { return registry().nextSequence; }

void ServiceLocator::resetForTesting(std::uint64_t mark) {
  auto& r = registry();
  // With mark 5, sequences 5 and up go; a lazy service registered as 4 stays even if created
  // later.
  auto registeredSince = [&](std::type_index type) { return r.entries.at(type).sequence >= mark; };
  std::vector<std::type_index> doomed;
  std::vector<std::type_index> kept;
  for (std::type_index type : r.creationOrder) (registeredSince(type) ? doomed : kept).push_back(type);
  r.creationOrder = std::move(kept);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    Entry& e = r.entries.at(*it);
    void* p = e.instance;
    // Cleared first, so a lookup from a destructor gets null instead of the dying object.
    e.instance = nullptr;
    e.deleter(p);
  }
  std::erase_if(r.entries, [&](const auto& entry) { return entry.second.sequence >= mark; });
}
