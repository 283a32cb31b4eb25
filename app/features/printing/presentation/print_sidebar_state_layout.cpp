// The print panel's state: grid rules, the paper turned for print, the preview cell aspect and the
// background preparation.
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

// Fits the grid to the magnet size and paper, decides whether the paper is turned, and feeds the
// preview aspect and the background preparer. applyGridRules() writes rows, columns and the
// landscape flag first, because saving, scheduling and the aspect all read them back from the
// state. scheduleBgPreparation() limits how often work starts, and runBgPreparation() hands over
// the photos with copies and the paper from computePaperForPrint(). The selected paper itself
// stays unturned; turning happens on a copy.
QString number(double value) { return QString::number(value); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Only the two sides are swapped; the other fields still describe the unturned paper.
PaperSizeModel turned(const PaperSizeModel& paper) {
  PaperSizeModel out = paper;
  std::swap(out.width, out.height);
  return out;
}

}  // namespace

// --- grid rules, print paper, preview aspect -----------------------------------------

void PrintSidebarState::onMagnetSizeChanged() {
  const MagnetSizeModel m = magnets_->currentSize();
  AppConsole::print(
      QStringLiteral("[GRID_RULES] trigger=magnet size={id=%1 name=%2 %3x%4cm predef=%5}")
          .arg(m.id, m.name, number(m.widthCm), number(m.heightCm), boolText(magnets_->isPredefinedSize(m))));
  // Stored before the rules run, because applyGridRules() works from this member.
  currentMagnetSize_ = m;
  emit changed();
  applyGridRules(QStringLiteral("magnet"));
}

void PrintSidebarState::applyGridRules(const QString& trigger) {
  const QString line = QStringLiteral("[GRID_RULES] trigger=") + trigger;
  // A magnet change can arrive before the papers have loaded; the grid then stays as it was.
  if (!selectedPaper_ || !currentMagnetSize_) {
    AppConsole::print(line + QStringLiteral(" skip: ps_null=") + boolText(!selectedPaper_) +
                      QStringLiteral(" ms_null=") + boolText(!currentMagnetSize_));
    return;
  }
  // Copies, so a slot run by changed() below cannot alter the values this pass works with.
  const PaperSizeModel paper = *selectedPaper_;
  const MagnetSizeModel magnet = *currentMagnetSize_;
  // A custom size keeps the operator's rows and columns. Only the landscape request and the
  // published aspect are withdrawn, and nothing is saved.
  if (!magnets_->isPredefinedSize(magnet)) {
    AppConsole::print(line + QStringLiteral(" skip: magnet is custom {id=%1 name=%2 %3x%4cm}")
                                 .arg(magnet.id, magnet.name, number(magnet.widthCm), number(magnet.heightCm)));
    if (useLandscape_) {
      useLandscape_ = false;
      emit changed();
    }
    magnets_->setPreviewCellAspect(std::nullopt);
    return;
  }

  // Columns come before rows in this call.
  const GridRuleResult rule = LayoutRules::compute(cols_, rows_, magnet, paper);
  bool landscapeChanged = false;
  // The flag is raised only for portrait paper. When the rule wants landscape and the paper is
  // already wide or square, neither branch runs and the flag keeps its value.
  if (rule.useLandscape && paper.width < paper.height) {
    if (!useLandscape_) {
      useLandscape_ = true;
      emit changed();
      AppConsole::print(line +
                        QStringLiteral(" set useLandscape=true for paper %1x%2mm").arg(paper.width).arg(paper.height));
      landscapeChanged = true;
    }
  } else if (useLandscape_ && !rule.useLandscape) {
    useLandscape_ = false;
    emit changed();
    AppConsole::print(line + QStringLiteral(" reset useLandscape=false"));
    landscapeChanged = true;
  }

  if (rule.changed) {
    rows_ = rule.rows;
    cols_ = rule.cols;
    emit changed();
    AppConsole::print(line +
                      QStringLiteral(" applied: rows/cols -> %1x%2 chosen=%3").arg(rows_).arg(cols_).arg(rule.reason));
  } else {
    AppConsole::print(
        line + QStringLiteral(" no-change: rows/cols remain %1x%2 chosen=%3").arg(rows_).arg(cols_).arg(rule.reason));
  }
  // Saving and preparing are skipped when the rules confirmed the current grid.
  if (rule.changed || landscapeChanged) {
    savePrefsIfNeeded();
    scheduleBgPreparation();
  }
  // Needed for the unchanged case too, as a new magnet or paper can alter the aspect with the same
  // grid. After scheduleBgPreparation() the second call costs little, since publishing is queued
  // once.
  updatePreviewCellAspect();
}

PaperSizeModel PrintSidebarState::computePaperForPrint() const {
  // Without a selected paper the A4 fallback stands in, so there is always a paper to return.
  const PaperSizeModel paper = selectedPaper_.value_or(Papers::fallbackA4());
  const double pw = paper.width;
  const double ph = paper.height;
  // Never turned from landscape, nor for a grid or paper that has no cells.
  if (pw >= ph || rows_ < 1 || cols_ < 1 || pw <= 0) return paper;

  // With a measured magnet the cell shapes alone decide, and useLandscape_ is not consulted.
  if (currentMagnetSize_ && currentMagnetSize_->widthCm > 0 && currentMagnetSize_->heightCm > 0) {
    const double w = currentMagnetSize_->widthCm;
    const double h = currentMagnetSize_->heightCm;
    const double rows = rows_;
    const double cols = cols_;
    // Width over height of one cell, margins ignored. On 210 x 297 mm with 3 columns and 2 rows,
    // portrait gives 70 / 148.5 = 0.47 and landscape 99 / 105 = 0.94. A square magnet is off by
    // 0.53 and 0.06, so the paper is turned.
    const double portraitCell = (pw / cols) / (ph / rows);
    const double landscapeCell = (ph / cols) / (pw / rows);
    // The magnet may lie either way in its cell, so the closer of its two aspects counts.
    auto mismatch = [&](double cell) {
      auto off = [&](double aspect) { return std::clamp(std::abs(aspect - cell), 0.0, 999.0); };
      return std::min(off(w / h), off(h / w));
    };
    // Landscape has to win by more than 0.05, so near ties leave the paper as it is.
    return mismatch(landscapeCell) < mismatch(portraitCell) - 0.05 ? turned(paper) : paper;
  }
  return useLandscape_ ? turned(paper) : paper;
}

std::optional<double> PrintSidebarState::computePreviewCellAspect() const {
  if (!currentMagnetSize_ || !selectedPaper_ || !magnets_->isPredefinedSize(*currentMagnetSize_)) return std::nullopt;
  if (rows_ < 1 || cols_ < 1) return std::nullopt;
  const PaperSizeModel paper = computePaperForPrint();
  const double w = currentMagnetSize_->widthCm;
  const double h = currentMagnetSize_->heightCm;
  const double rows = rows_;
  const double cols = cols_;

  // The page direction follows the magnets laid side by side: 3 columns and 2 rows of 5 x 5 cm
  // make 15 against 10, so landscape. The 0.01 keeps equal sides and rounding noise in portrait.
  const bool gridLandscape = cols * w > rows * h + 0.01;
  const double longSide = paper.longSideMm();
  const double shortSide = paper.shortSideMm();
  const double pageW = gridLandscape ? longSide : shortSide;
  const double pageH = gridLandscape ? shortSide : longSide;
  // Also keeps the clamps below valid, as std::clamp needs an upper bound no smaller than the
  // lower one. Margins wider than the page leave 1 mm.
  if (pageW < 1 || pageH < 1) return std::nullopt;
  const double usableW = std::clamp(pageW - margins_.left - margins_.right, 1.0, pageW);
  const double usableH = std::clamp(pageH - margins_.top - margins_.bottom, 1.0, pageH);
  double a = usableW / cols;
  double b = usableH / rows;

  if (w > 0 && h > 0 && b > 0) {
    double r = w / h;
    // Turns the magnet's aspect to lie the same way as the cell.
    if ((a > b) != (w >= h)) r = 1 / r;
    // The cell is only ever narrowed, in the direction that is too long. With 1.5 mm margins on
    // landscape A4, 3 columns and 2 rows give 98 x 103.5 mm, or 0.947. A square magnet is 0.053
    // away, so b shrinks to 98 and the result is 1.
    if (std::abs(r - a / b) > 0.05) {
      if (a / b > r)
        a = r * b;
      else
        b = a / r;
    }
  }
  // Written as a negation so that NaN gives no aspect either.
  if (!(b > 0)) return std::nullopt;
  return a / b;
}

void PrintSidebarState::updatePreviewCellAspect() {
  // Several calls in one turn of the event loop overwrite this value and share one publication,
  // which carries the latest.
  pendingAspect_ = computePreviewCellAspect();
  if (aspectPublishQueued_) return;
  aspectPublishQueued_ = true;
  QTimer::singleShot(0, this, &PrintSidebarState::publishPreviewCellAspect);
}

void PrintSidebarState::publishPreviewCellAspect() {
  // Cleared before publishing, so a change set off by the new aspect can queue another round.
  aspectPublishQueued_ = false;
  // A hidden panel keeps quiet: two live panels with different settings
  // would otherwise answer each other's aspect without end.
  if (visible_) magnets_->setPreviewCellAspect(pendingAspect_);
}

// --- background preparation ----------------------------------------------------------

BackgroundPrintSettings PrintSidebarState::currentBgSettings() const {
  BackgroundPrintSettings s;
  s.rows = rows_;
  s.cols = cols_;
  s.marginTopMm = margins_.top;
  s.marginRightMm = margins_.right;
  s.marginBottomMm = margins_.bottom;
  s.marginLeftMm = margins_.left;
  s.showCutGrid = showCutGrid_;
  s.gridColor = gridColor_;
  s.cutGridWidthMm = cutGridWidthMm_;
  s.fitMode = FitMode::Contain;
  s.dpi = printDpi_;
  s.jpegQuality = printJpegQuality_;
  s.gammaCorrectionFactor = gammaCorrectionFactor_;
  // Still unturned; runBgPreparation() swaps in the print paper through copyWith().
  s.paper = selectedPaper_;
  return s;
}

void PrintSidebarState::scheduleBgPreparation() {
  // Comes before the early return, so the preview follows the settings even with no photos to
  // prepare.
  updatePreviewCellAspect();
  if (images_.isEmpty() || !selectedPaper_) return;
  // After a start at 1000 ms, a call at 1040 waits until 1190, and one at 1080 moves that to 1230.
  // A call at 1120 starts at once and drops the waiting timer, so steady calls cannot postpone the
  // work forever.
  if (!lastBgRunMs_ || clock_->nowMs() - *lastBgRunMs_ >= kBgMinIntervalMs) {
    runBgPreparation();
    return;
  }
  bgTimer_ = clock_->singleShot(kBgQuietDelayMs, [this] { runBgPreparation(); });
}

void PrintSidebarState::runBgPreparation() {
  // Checked again because the photos or the paper may have gone while the timer was waiting.
  if (images_.isEmpty() || !selectedPaper_) return;
  // Recorded before the copies are looked at, so a run that finds nothing to print also counts as
  // a start.
  lastBgRunMs_ = clock_->nowMs();
  bgTimer_.reset();

  QList<ImageItem> printable;
  // Going through printImages() leaves out unreadable and undrawable photos as well as those given
  // no copies.
  for (const ImageItem& item : printImages())
    if (item.duplicateCount > 0) printable.append(item);
  if (printable.isEmpty()) return;

  const BackgroundPrintSettings settings = currentBgSettings().copyWith(computePaperForPrint());
  // Warming the sources only saves time later: a standard exception here is logged and the
  // preparation is still scheduled.
  try {
    QStringList paths;
    for (const ImageItem& item : printable)
      if (!item.path.isEmpty()) paths.append(item.path);
    if (!paths.isEmpty()) {
      // Used when the sizing yields no positive edge; otherwise sources are warmed at the size the
      // cells need.
      int maxEdge = kDefaultWarmEdge;
      const CellBakeSizing sizing =
          NativeV2Adapter().computeCellBakeSizing(cols_, settings.marginsMm(), *settings.paper, rows_);
      if (sizing.bakeSourceMaxEdge > 0) maxEdge = sizing.bakeSourceMaxEdge;
      ServiceLocator::get<PrintSourceProvider>().warmFastBake(paths, maxEdge);
    }
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("BG_PREPARER: warm-up skipped: ") + QString::fromUtf8(e.what()));
  }
  preparer_->schedulePreparation(printable, settings);
}
