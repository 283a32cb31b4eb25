// The process-wide registry of the application's services, looked up by type.
//
// Registrations are made once at start-up (service_registration.cpp lists them
// in order) and kept for the life of the process. An eager registration holds
// an instance made by the caller; a lazy one holds a factory that runs at the
// first lookup. The registry owns every instance. Lookups happen on the UI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

// Thrown by ServiceLocator::get for a type that was never registered: a
// programming error, which callers do not catch unless their service is optional.
class ServiceNotRegistered : public std::logic_error {
 public:
  explicit ServiceNotRegistered(const std::string& typeName)
      : std::logic_error("Service not registered: " + typeName) {}
};

class ServiceLocator {
 public:
  ServiceLocator() = delete;

  // Eager single instance. Registering a type twice is a programming error
  // (std::logic_error): nothing is ever replaced.
  template <class T>
  static void registerSingleton(std::unique_ptr<T> instance) {
    auto* raw = instance.release();
    add(typeid(T), raw, [](void* p) { delete static_cast<T*>(p); }, {});
  }

  // Lazy single instance: `factory` runs at the first lookup, once.
  template <class T>
  static void registerLazySingleton(std::function<std::unique_ptr<T>()> factory) {
    add(typeid(T), nullptr, [](void* p) { delete static_cast<T*>(p); },
        [factory = std::move(factory)]() -> void* { return factory().release(); });
  }

  // The single instance of T; throws ServiceNotRegistered when T has none.
  template <class T>
  static T& get() {
    void* p = find(typeid(T));
    if (!p) throwNotRegistered(typeid(T));
    return *static_cast<T*>(p);
  }

  // For callers that work without the service: null when T is not registered.
  template <class T>
  static T* tryGet() {
    return static_cast<T*>(find(typeid(T)));
  }

  template <class T>
  static bool isRegistered() {
    return contains(typeid(T));
  }

  // Forgets every registration, deleting the instances newest first.
  static void clear() { resetForTesting(0); }

  // Tests only: a point in the registrations that resetForTesting can go back to.
  static std::uint64_t registrationMark();

  // Tests only: forgets every registration made since `mark` (all of them by
  // default), deleting their instances newest first. Older ones stay.
  static void resetForTesting(std::uint64_t mark = 0);

 private:
  using Deleter = void (*)(void*);
  using Factory = std::function<void*()>;
  static void add(std::type_index type, void* instance, Deleter deleter, Factory factory);
  static void* find(std::type_index type);
  static bool contains(std::type_index type);
  [[noreturn]] static void throwNotRegistered(std::type_index type);
};
