/*
 * Brings the program up in a coroutine: it checks the program files, sets the picture limits,
 * registers the services, loads the language and hands the root widget to the engine view. The
 * window is prepared by a zero timer, so it can appear while service registration is still
 * waiting. runApplication is the plain entry around the coroutine. A failure before it returns is
 * thrown to the caller, and a later one goes to the console.
 */
#include "app/startup/app_startup.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/core/localization/app_locale.h"
#include "app/core/services/app_console.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/theme_service.h"
#include "app/features/frame_designer/models/frame_template.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/leftover_print_files.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/web_font_provider.h"
#include "app/startup/frameless_window_edges.h"
#include "app/startup/vexilo_pro_app.h"
#include "base/face/blazeface_detector.h"
#include "engine/engine_view.h"

namespace {

// Decoded pictures kept for reuse: at most 768 MiB.
constexpr int kPixmapCacheKiB = 805306368 / 1024;

// Shared by runApplication and the coroutine, because either may finish first. entryReturned
// decides who tells of a failure.
struct StartupState {
  bool done = false;
  bool entryReturned = false;
  std::exception_ptr failure;
};

// Takes its parameters by value, so they live in the coroutine's frame after runApplication has
// returned.
QCoro::Task<void> runAndRecord(engine::EngineView* view, StartupOptions options, std::shared_ptr<StartupState> state) {
  try {
    co_await startApplication(view, std::move(options));
  } catch (...) {
    state->failure = std::current_exception();
  }
  state->done = true;
  // While the entry is still running, nothing is printed here, as it will rethrow the failure
  // itself.
  if (state->failure && state->entryReturned) {
    try {
      std::rethrow_exception(state->failure);
    } catch (const std::exception& e) {
      AppConsole::print(QStringLiteral("ERROR: start-up failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      AppConsole::print(QStringLiteral("ERROR: start-up failed"));
    }
  }
}

// Missing files named in the start-up line before "and N more".
constexpr int kNamedMissingFiles = 8;

}  // namespace

// Returns the missing paths relative to the program folder: frame pictures first, then fonts, then
// the face model. Templates without a picture path are passed over.
QStringList missingProgramFiles(const QString& programFolder) {
  QStringList expected;
  for (const FrameTemplate& t : FrameTemplate::getDefaultTemplates()) {
    if (t.svgTemplatePath) expected.append(QStringLiteral("data/") + *t.svgTemplatePath);
  }
  for (const QString& file : WebFontProvider::bundledFiles())
    expected.append(QStringLiteral("data/assets/fonts/") + file);
  expected.append(QString::fromLatin1(face::kModelRelativePath));
  QStringList missing;
  const QDir folder(programFolder);
  for (const QString& file : expected) {
    // isFile is false for a folder too, so a directory under an expected name counts as missing.
    if (!QFileInfo(folder.filePath(file)).isFile()) missing.append(file);
  }
  return missing;
}

void reportMissingProgramFiles(const QString& programFolder) {
  const QStringList missing = missingProgramFiles(programFolder);
  if (missing.isEmpty()) return;
  // With 11 files missing, eight are named and "and 3 more" follows; with exactly eight there is
  // no tail.
  QStringList named = missing.mid(0, kNamedMissingFiles);
  if (missing.size() > kNamedMissingFiles)
    named.append(QStringLiteral("and %1 more").arg(missing.size() - kNamedMissingFiles));
  AppConsole::print(QStringLiteral("ERROR: %1 program files are missing in %2 (build the target stickora to make "
                                   "them): %3")
                        .arg(missing.size())
                        .arg(QDir::toNativeSeparators(programFolder), named.join(QStringLiteral(", "))));
}

void prepareWindow(QWidget* window) {
  // A maximized or full-screen state would override the size and place set below.
  window->setWindowState(window->windowState() &
                         ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
  window->resize(1200, 800);
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  // No screen is found when the pointer lies outside them all; without a primary screen either,
  // the window is left where it is.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    // Before the first show the frame is not known yet: the window area is centred.
    QRect frame(QPoint(), window->frameGeometry().size());
    // Centres within the area free of taskbars: 1200 by 800 on a free area of 1920 by 1040 at the
    // origin starts at (360, 120).
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->setMinimumSize(800, 600);
  window->setWindowTitle(QString::fromLatin1(VexiloProApp::kTitle));
  // The home screen's top bar is the title bar: it moves the window and holds
  // its buttons; the edges still resize it.
  window->setWindowFlag(Qt::FramelessWindowHint, true);
  // Looks for an existing child first, so preparing the same window again adds no second set of
  // edges; the window owns the new one as its parent.
  if (!window->findChild<FramelessWindowEdges*>(QString(), Qt::FindDirectChildrenOnly)) new FramelessWindowEdges(window);
  // Must follow the change of window flags, since Qt hides a visible window when its flags change.
  window->show();
  window->raise();
  window->activateWindow();
}

QCoro::Task<VexiloProApp*> startApplication(engine::EngineView* view, StartupOptions options) {
  // A plain QCoreApplication or QGuiApplication fails this cast as well: widgets need the full
  // QApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw std::runtime_error("the application library needs a QApplication");
  if (!view) throw std::runtime_error("the engine has no view");

  // Print files of this run are newer than this.
  const std::filesystem::file_time_type startedAt = std::filesystem::file_time_type::clock::now();
  reportMissingProgramFiles(QCoreApplication::applicationDirPath());
  // Qt counts this limit in KiB, here 786432, while the image reader's limit below is in MiB.
  QPixmapCache::setCacheLimit(kPixmapCacheKiB);
  QImageReader::setAllocationLimit(PictureDecoder::kAllocationLimitMiB);

  // Runs alongside the rest of start-up; nothing waits for it.
  QPointer<QWidget> window = view->window();
  // The zero delay runs this on a later turn of the event loop. The window is the timer's context,
  // so destroying it first cancels the call.
  QTimer::singleShot(0, window, [window] {
    if (window) prepareWindow(window);
  });

  // All lookups with ServiceLocator::get below depend on this, so they must stay after the wait.
  co_await registerServices(std::move(options.services));
  ServiceLocator::get<MagnetSizeManager>().init();
  AppLocale::load();

  auto* root = new VexiloProApp(ServiceLocator::get<ThemeService>());
  view->setRoot(root);
  // Prints a previous run sent without hearing whether they were taken, then
  // the print files that runs which ended early left; nothing waits for it.
  auto clearing = LeftoverPrintFiles::clearAtStart(ServiceLocator::tryGet<EventStatsService>(), startedAt);
  Q_UNUSED(clearing);
  co_return root;
}

void runApplication(engine::EngineView* view, StartupOptions options) {
  auto state = std::make_shared<StartupState>();
  // Runs at once up to the first real wait. If start-up never has to wait, it is already done when
  // the next line is reached.
  runAndRecord(view, std::move(options), state);
  state->entryReturned = true;
  // Reached with done still false when start-up is waiting; a failure after that is printed by
  // runAndRecord.
  if (state->done && state->failure) std::rethrow_exception(state->failure);
}
