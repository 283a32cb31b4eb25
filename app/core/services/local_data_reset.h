// Announces a reset of the local data (caches, temporary files, preferences)
// to the services that keep something pointing into it: the print preparation
// drops a kept job whose pages are about to be deleted. Listeners are added at
// start-up; the settings page announces the reset before the folders go.
#pragma once

#include <functional>
#include <vector>

class LocalDataReset {
 public:
  void onReset(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void announce() const {
    for (const auto& listener : listeners_) listener();
  }

 private:
  std::vector<std::function<void()>> listeners_;
};
