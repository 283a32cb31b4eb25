#include "host/host_window.h"

#include <QEvent>
#include <iostream>

#include "base/face/blazeface_detector.h"
#include "host/face_rects_channel.h"
#include "host/grid_job_table.h"
#include "host/host_workers.h"
#include "host/media_channels.h"
#include "host/platform/desktop_color_scheme.h"
#include "host/platform/user_settings.h"
#include "host/printing_channel.h"

namespace host {

HostWindow::HostWindow(engine::Project project, QWidget* parent)
    : QMainWindow(parent),
      project_(std::move(project)),
      settings_(std::make_unique<platform::UserSettings>(platform::UserSettings::defaultPath())) {
  context_.settings = settings_.get();
  context_.window = this;
  GridJobTable::Options jobs;
  jobs.runner.compositor = compositorPath();
  gridJobs_ = std::make_unique<GridJobTable>(std::move(jobs));
  context_.gridJobs = gridJobs_.get();
  workers_ = std::make_unique<HostWorkers>();
  context_.workers = workers_.get();
}

HostWindow::~HostWindow() {
  // Page runs end before anything is waited for: the process may end without
  // the rest when a call is stuck, and a page helper would run on alone.
  gridJobs_->stopRuns();
  // Channels go first, then the engine, as their handlers may still refer to it.
  faceRectsChannel_.reset();
  mediaChannels_.reset();
  mediaInfoChannel_.reset();
  thumbnailChannel_.reset();
  printingChannel_.reset();
  // Calls still running answer into a messenger that is about to go; they use the context.
  workers_.reset();
  engine_.reset();
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
  setWindowTitle(title);
  // Qt sizes are logical pixels already: the platform scales them to the screen.
  move(origin);
  resize(size);
  if (!onCreate()) return false;
  platform::applyTitleBarTheme(this);
  return true;
}

bool HostWindow::onCreate() {
  engine_ = engine::Engine::create(project_, &error_);
  if (!engine_ || !engine_->view()) {
    if (error_.isEmpty()) error_ = QStringLiteral("the engine has no view");
    engine_.reset();
    return false;
  }
  setCentralWidget(engine_->view());
  setFocusProxy(engine_->view());
  setupChannels();
  QString why;
  if (!engine_->run(&why)) {
    error_ = QStringLiteral("the application library failed to start: %1").arg(why);
    return false;
  }
  // The window appears with its first drawn frame, never empty.
  engine_->addPostFrameCallback([this] {
    show();
    std::cerr << "INFO: HostWindow shown" << std::endl;
  });
  engine_->forceRedraw();
  return true;
}

void HostWindow::setupChannels() {
  auto* messenger = engine_->messenger();
  printingChannel_ = setupPrintingChannel(messenger, context_);
  thumbnailChannel_ = std::make_unique<engine::MethodChannel>(messenger, "thumbnail_channel");
  mediaInfoChannel_ = std::make_unique<engine::MethodChannel>(messenger, "media_info_channel");
  mediaChannels_ = std::make_unique<MediaChannels>(*thumbnailChannel_, *mediaInfoChannel_);
  // Set up last; the model lies beside the executable and loads on the first call.
  faceRectsChannel_ = std::make_unique<FaceRectsChannel>(messenger, face::defaultModelPath());
}

void HostWindow::changeEvent(QEvent* event) {
  // The desktop's colour scheme may have changed.
  if (event->type() == QEvent::ThemeChange || event->type() == QEvent::PaletteChange)
    platform::applyTitleBarTheme(this);
  QMainWindow::changeEvent(event);
}

}  // namespace host
