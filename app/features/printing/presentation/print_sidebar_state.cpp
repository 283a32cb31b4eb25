// The print panel's state: start-up, stored preferences read back, and the photos the caller hands in.
#include "app/features/printing/presentation/print_sidebar_state.h"

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/app_logger.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/domain/layout_rules.h"
#include "app/features/printing/domain/native_v2_adapter.h"
#include "app/features/printing/domain/paper_utils.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_service.h"
#include "app/shared/file_dialogs.h"

namespace {

// Start-up wires the service signals first, reads the stored preferences in one blocking step, and
// only then starts the printer and colour profile coroutines, which build on those preferences and
// finish by themselves. Photos are kept as the caller hands them in: unreadable or undrawable ones
// lose their copies only in the list printImages() returns, so the given counts stay available to
// unreadableWithCopies(). New photos, changed effects and changed frames all lead to
// scheduleBgPreparation().
bool isLightGridColor(const QString& color) {
  const QString lower = color.toLower();
  return lower == QLatin1String("lightgray") || lower == QLatin1String("lightgrey") ||
         lower == QLatin1String("verylightgray") || lower == QLatin1String("verylightgrey");
}

}  // namespace

PrintSidebarState::PrintSidebarState(std::shared_ptr<PrintClock> clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : PrintClock::system()),
      printing_(&ServiceLocator::get<PrintingService>()),
      preparer_(&ServiceLocator::get<BackgroundPrintPreparer>()),
      magnets_(&ServiceLocator::get<MagnetSizeManager>()) {
  // Taken directly, since the signal connected next reports only later changes.
  currentMagnetSize_ = magnets_->currentSize();
  connect(magnets_, &MagnetSizeManager::changed, this, &PrintSidebarState::onMagnetSizeChanged);
  connect(preparer_, &BackgroundPrintPreparer::changed, this, &PrintSidebarState::changed);
  // Passing this as the context ends the connection with the object, so the lambda cannot run on a
  // destroyed state.
  connect(&ServiceLocator::get<EffectsManager>().effectsNotifier(), &ChangeCounter::changed, this,
          [this] { scheduleBgPreparation(); });
  connect(&ServiceLocator::get<FrameManager>(), &FrameManager::frameEffectsVersionChanged, this,
          [this] { scheduleBgPreparation(); });

  // Read before any control can change, so nothing set early is overwritten
  // and every later change may save.
  loadPreferences();
  // Must follow loadPreferences(): the printer and the paper are restored from loadedPrefs_.
  detach(loadPrinters());
  detach(loadSelectedColorProfile());
}

PrintSidebarState::~PrintSidebarState() {
  // The timer's callback captures this, so it goes before anything else is torn down.
  bgTimer_.reset();
  savePrefsIfNeeded();
}

// Destroying a QCoro task does not stop its coroutine. Nobody awaits the result, so the coroutine
// has to deal with its own failures.
void PrintSidebarState::detach(QCoro::Task<void> task) { Q_UNUSED(task); }

void PrintSidebarState::loadPreferences() {
  const PrintPreferences prefs = PrintPreferencesService::load();
  loadedPrefs_ = prefs;
  margins_ = {prefs.marginTopMm, prefs.marginRightMm, prefs.marginBottomMm, prefs.marginLeftMm};
  rows_ = prefs.rows;
  cols_ = prefs.columns;
  showCutGrid_ = prefs.showCutGrid;
  // An empty stored colour becomes lightGray and so gets the 0.15 mm line; darkGray, for example,
  // gets 0.2 mm.
  gridColor_ = prefs.cutGridColor.isEmpty() ? QStringLiteral("lightGray") : prefs.cutGridColor;
  // The stored width is not read: the strength follows the colour.
  cutGridWidthMm_ = isLightGridColor(gridColor_) ? 0.15 : 0.2;
  printDpi_ = prefs.printDpi;
  printJpegQuality_ = prefs.printJpegQuality;
  gammaCorrectionFactor_ = prefs.gammaCorrectionFactor;
  promptGammaBeforePrint_ = prefs.promptGammaBeforePrint;
  prefsLoaded_ = true;
  userMarginPresets_ = PrintPreferencesService::loadUserMarginPresets();
}

// --- caller input -------------------------------------------------------------------

void PrintSidebarState::setImages(QList<ImageItem> images) {
  // The list is not compared with the old one, so handing in the same photos still redraws and
  // schedules. undrawable_ stays as it is: a file that could not be drawn remains excluded when it
  // comes in again.
  images_ = std::move(images);
  emit changed();
  scheduleBgPreparation();
}

QList<ImageItem> PrintSidebarState::printImages() const {
  // Works on a copy. A photo without dimensions that was given 3 copies leaves here with 0, while
  // images_ still says 3.
  QList<ImageItem> out = images_;
  for (ImageItem& photo : out)
    if (photo.dimensions.isEmpty() || undrawable_.contains(photo.path)) photo.duplicateCount = 0;
  return out;
}

// The condition has to match the one in printImages(), or a photo could drop out of the print
// without being listed here. A file that appears twice in images_ is listed twice.
QStringList PrintSidebarState::unreadableWithCopies() const {
  QStringList paths;
  for (const ImageItem& photo : images_)
    if ((photo.dimensions.isEmpty() || undrawable_.contains(photo.path)) && photo.duplicateCount > 0)
      paths << photo.path;
  return paths;
}

// Replaces the earlier list as a whole, so an empty list lets all those files print again. It
// neither redraws nor schedules.
void PrintSidebarState::setUndrawable(QStringList paths) { undrawable_ = std::move(paths); }

void PrintSidebarState::setPanelVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  // Updates made while hidden were dropped by publishPreviewCellAspect(), so the aspect is
  // computed afresh and published without waiting for the event loop. Hiding leaves the last
  // published aspect in place.
  if (visible_) magnets_->setPreviewCellAspect(computePreviewCellAspect());
}
