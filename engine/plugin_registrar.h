// What a native plug-in is given when it registers: the messenger and the view.
#pragma once

#include <string>

#include "engine/engine_export.h"

namespace engine {

class BinaryMessenger;
class EngineView;

class ENGINE_EXPORT PluginRegistrar {
 public:
  PluginRegistrar(std::string pluginName, BinaryMessenger* messenger, EngineView* view)
      : name_(std::move(pluginName)), messenger_(messenger), view_(view) {}

  const std::string& pluginName() const { return name_; }
  BinaryMessenger* messenger() const { return messenger_; }
  EngineView* view() const { return view_; }

 private:
  std::string name_;
  BinaryMessenger* messenger_;
  EngineView* view_;
};

}  // namespace engine
