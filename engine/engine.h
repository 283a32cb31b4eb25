// Loads the application library from the data folder, gives it the messenger
// and the view, and runs its entry point.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/engine_view.h"
#include "engine/plugin_registrar.h"

class QLibrary;

namespace engine {

class Engine;

// The application library exports this entry point under `kAppEntryPointName`.
using AppEntryPoint = void (*)(Engine* engine);
inline constexpr const char* kAppEntryPointName = "stickora_app_main";

// The data folder (absolute) with the application library `app.so`, and the
// arguments handed to the entry point (which the application does not read).
struct ENGINE_EXPORT Project {
  QString dataDir;
  std::vector<std::string> arguments;  // UTF-8

  QString appLibraryPath() const;
};

class ENGINE_EXPORT Engine : public QObject {
  Q_OBJECT
 public:
  // Loads the application library. Null, with the reason in *error, when the
  // library is missing, cannot be loaded or lacks its entry point.
  static std::unique_ptr<Engine> create(const Project& project, QString* error);
  ~Engine() override;

  const Project& project() const { return project_; }
  BinaryMessenger* messenger() const { return messenger_.get(); }
  // Owned by the engine until a window adopts it as a child.
  EngineView* view() const { return view_; }

  // One registrar per plug-in name, kept for the engine's life.
  PluginRegistrar* registrarForPlugin(const std::string& pluginName);
  const std::vector<std::string>& registeredPlugins() const { return pluginOrder_; }

  // Runs the application's entry point once. False, with the reason, when it threw.
  bool run(QString* error = nullptr);

  // `callback` runs once after the next frame has been drawn.
  void addPostFrameCallback(std::function<void()> callback);
  // Draws a frame of the view now (also while the window is hidden).
  void forceRedraw();

 private:
  Engine(Project project, std::unique_ptr<QLibrary> library, AppEntryPoint entry);

  Project project_;
  std::unique_ptr<QLibrary> library_;
  AppEntryPoint entry_;
  std::unique_ptr<BinaryMessenger> messenger_;
  QPointer<EngineView> view_;
  std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
  std::vector<std::string> pluginOrder_;
  std::vector<std::function<void()>> postFrame_;
  bool ran_ = false;
};

}  // namespace engine
