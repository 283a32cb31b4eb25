#include "engine/engine.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>
#include <iostream>

namespace engine {

QString Project::appLibraryPath() const { return QDir(dataDir).filePath(QStringLiteral("app.so")); }

std::unique_ptr<Engine> Engine::create(const Project& project, QString* error) {
  const QString path = project.appLibraryPath();
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return std::unique_ptr<Engine>();
  };
  if (!QFileInfo(path).isFile()) return fail(QStringLiteral("application library not found: %1").arg(path));
  auto library = std::make_unique<QLibrary>(path);
  library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
  if (!library->load())
    return fail(QStringLiteral("cannot load application library %1: %2").arg(path, library->errorString()));
  auto entry = reinterpret_cast<AppEntryPoint>(library->resolve(kAppEntryPointName));
  if (!entry) return fail(QStringLiteral("application library %1 has no entry point %2").arg(path, kAppEntryPointName));
  return std::unique_ptr<Engine>(new Engine(project, std::move(library), entry));
}

Engine::Engine(Project project, std::unique_ptr<QLibrary> library, AppEntryPoint entry)
    : project_(std::move(project)),
      library_(std::move(library)),
      entry_(entry),
      messenger_(std::make_unique<BinaryMessenger>()),
      view_(new EngineView()) {}

Engine::~Engine() {
  // The view dies with its window once adopted; an unadopted one dies here.
  if (view_ && !view_->parent()) delete view_.data();
  // The library stays loaded: objects it created may outlive the engine until exit.
}

PluginRegistrar* Engine::registrarForPlugin(const std::string& pluginName) {
  for (auto& r : registrars_)
    if (r->pluginName() == pluginName) return r.get();
  registrars_.push_back(std::make_unique<PluginRegistrar>(pluginName, messenger_.get(), view_.data()));
  pluginOrder_.push_back(pluginName);
  return registrars_.back().get();
}

bool Engine::run(QString* error) {
  if (ran_) return true;
  ran_ = true;
  try {
    entry_(this);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
  } catch (...) {
    if (error) *error = QStringLiteral("unknown error");
  }
  return false;
}

void Engine::addPostFrameCallback(std::function<void()> callback) { postFrame_.push_back(std::move(callback)); }

void Engine::forceRedraw() {
  QTimer::singleShot(0, this, [this] {
    if (view_) view_->grab();  // renders the view and its content once, shown or not
    auto callbacks = std::move(postFrame_);
    postFrame_.clear();
    for (auto& cb : callbacks) cb();
  });
}

}  // namespace engine
