// The designer page's PNG export of the design and the eyedropper's capture of the canvas.
#include "app/features/frame_designer/presentation/frame_designer_page.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_encoder.h"
#include "app/core/services/service_locator.h"
#include "app/features/frame_designer/presentation/colour_sampling_dialog.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/design_canvas_painter.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/features/frame_designer/services/frame_png_export.h"
#include "app/shared/app_dialog.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/font_resolver.h"
#include "app/shared/message_bar.h"
#include "app/shared/page_file_work.h"

namespace {

constexpr int kSavedMessageMs = 5000;

// A font table for a worker: every face the design's texts ask for, looked up
// once on the UI thread (the font services live there).
DesignText::FontLookup fontSnapshot(const DesignProject& project, const DesignText::FontLookup& live) {
  // Newlines keep the three parts apart, so a face at another weight or slant gets its own entry:
  // family "Arial", weight 700, italic gives "Arial\n700\n1".
  auto key = [](const QString& family, int weight, bool italic) {
    return QStringLiteral("%1\n%2\n%3").arg(family).arg(weight).arg(italic);
  };
  // Shared ownership, because the returned lookup outlives this function and may be copied. The
  // table is filled before the return and only read afterwards, so a worker can use it without a
  // lock.
  auto table = std::make_shared<QHash<QString, QFont>>();
  const DesignText::FontLookup recording = [&](const QString& family, int weight, bool italic) {
    const QFont font = live ? live(family, weight, italic) : QFont();
    table->insert(key(family, weight, italic), font);
    return font;
  };
  for (const DesignerElement& e : project.elements) {
    // The returned font is dropped. The call is made so that `recording` sees the faces this text
    // asks for, by the same route the drawing takes.
    if (e.type == DesignerElementType::text) DesignText::font(e, recording);
  }
  // A face missing from the table yields a default QFont; the lookup never falls back to `live`,
  // which must stay on the UI thread.
  return [table, key](const QString& family, int weight, bool italic) {
    return table->value(key(family, weight, italic), QFont());
  };
}

struct ExportOutcome {
  enum class Kind { Saved, NoPicture, Failed } kind = Kind::Failed;
  QString reason;
};

// Runs on a worker, so it works from its arguments alone and touches no widget. A null image or an
// empty encoding ends as NoPicture before the path is written; a failed write carries the error's
// own message back for the page to show.
ExportOutcome renderAndWrite(const DesignProject& project, const DesignText::FontLookup& fonts, const QString& path) {
  const QImage image = FramePngExport::render(project, fonts);
  const QByteArray png = image.isNull() ? QByteArray() : PictureEncoder::encode(image, "png");
  if (png.isEmpty()) return {ExportOutcome::Kind::NoPicture, {}};
  const Result<void> written = writeFileBytes(path, png);
  if (written.isFailure()) return {ExportOutcome::Kind::Failed, written.error()->message};
  return {ExportOutcome::Kind::Saved, {}};
}

}  // namespace

// Asks for a path, settles whether an existing file may be replaced, then renders and writes on a
// worker. The page can be destroyed during each wait, so `self` is tested after every co_await
// before a member is touched.
QCoro::Task<void> FrameDesignerPage::exportProject() {
  QPointer<FrameDesignerPage> self(this);
  if (!service_->currentProject() || isExporting_) co_return;
  SaveFileRequest request;
  request.title = loc::tr("בחר מיקום לשמירת הקובץ");
  request.fileName = FramePngExport::suggestedFileName(service_->currentProject()->name);
  request.nameFilters = {QStringLiteral("PNG (*.png)")};
  request.defaultSuffix = QStringLiteral("png");
  QCoro::Task<FileDialogAnswer> asking = FileDialogs::current().saveFile(QPointer<QWidget>(window()), request);
  const FileDialogAnswer answer = co_await asking;
  if (!self) co_return;
  if (answer.status == FileDialogAnswer::Status::Unavailable) {
    showMessage(loc::tr("שגיאה בייצוא: {0}", QStringLiteral("the save dialog could not be shown")), true);
    co_return;
  }
  if (!answer.chosen()) {
    showMessage(loc::tr("הייצוא בוטל"));
    co_return;
  }
  const QString chosen = answer.paths.front();
  const QString path = FramePngExport::withPngSuffix(chosen);
  // The dialog asked about the name it returned, not about the one with the suffix.
  bool taken = false;
  if (path != chosen) {
    // Two levels of answer: an empty optional means the folder did not respond, while false inside
    // it means that no such file exists yet.
    QFuture<std::optional<bool>> looking = files_->run(path, [path] { return QFileInfo::exists(path); });
    const std::optional<bool> exists = co_await looking;
    if (!self) co_return;
    if (!exists) {
      showMessage(loc::tr("שגיאה בייצוא: {0}", folderGaveNoAnswer(QFileInfo(path).path())), true);
      co_return;
    }
    taken = *exists;
  }
  if (taken) {
    QCoro::Task<bool> asked = confirmReplace(path);
    const bool replace = co_await asked;
    if (!self) co_return;
    if (!replace) {
      showMessage(loc::tr("הייצוא בוטל"));
      co_return;
    }
  }
  // Tested again because the project may have closed, or another export begun, while the dialogs
  // were open. Nothing suspends between here and the setting of `isExporting_`, so of two calls
  // that both passed the first test only one goes on.
  if (!service_->currentProject() || isExporting_) co_return;
  // A snapshot: edits made while the export runs belong to the next one.
  const DesignProject project = *service_->currentProject();
  // Stays empty when no resolver is registered; fontSnapshot then records default fonts.
  DesignText::FontLookup live;
  if (FontResolver* resolver = ServiceLocator::tryGet<FontResolver>()) {
    live = [resolver](const QString& family, int weight, bool italic) { return resolver->font(family, weight, italic); };
  }
  const DesignText::FontLookup fonts = fontSnapshot(project, live);
  isExporting_ = true;
  refreshAppBar();
  QFuture<std::optional<ExportOutcome>> exporting =
      files_->run(path, [project, fonts, path] { return renderAndWrite(project, fonts, path); });
  const std::optional<ExportOutcome> answered = co_await exporting;
  if (!self) co_return;
  // Cleared before the outcome is looked at, so a failed export also frees the button for another
  // try.
  isExporting_ = false;
  refreshAppBar();
  // The design's own frame picture is read as it is drawn: either file may be the one that gave no answer.
  QStringList asked;
  if (project.frameTemplate.customImagePath && !project.frameTemplate.customImagePath->isEmpty())
    asked << *project.frameTemplate.customImagePath;
  asked << path;
  // The text of the fallback is built even when an answer came, but it is used only when
  // `answered` is empty.
  const ExportOutcome outcome = answered.value_or(ExportOutcome{ExportOutcome::Kind::Failed, filesGaveNoAnswer(asked)});
  switch (outcome.kind) {
    case ExportOutcome::Kind::Saved: {
      MessageBar::Style style;
      style.durationMs = kSavedMessageMs;
      MessageBar::show(this, loc::tr("הקובץ נשמר בהצלחה: {0}", loc::isolatedPath(path)), style);
      break;
    }
    case ExportOutcome::Kind::NoPicture:
      showMessage(loc::tr("שגיאה ביצירת תמונה מהקנבס"), true);
      break;
    case ExportOutcome::Kind::Failed:
      showMessage(loc::tr("שגיאה בייצוא: {0}", outcome.reason), true);
      break;
  }
}

// Draws the design as it stands on the canvas, with the same offset and zoom but no grid,
// selection or background. Returns a null image when there is no canvas, no project or no area to
// draw, which pickColorFromFrame takes as nothing to pick from.
QImage FrameDesignerPage::captureCanvas() const {
  if (!canvas_ || !canvas_->project() || canvas_->size().isEmpty()) return {};
  QImage image(canvas_->size() * kCaptureScale, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be filled before painting.
  image.fill(Qt::transparent);
  DesignCanvasPainter design = canvas_->designPainter();
  design.showGrid = false;
  design.showSelection = false;
  design.showBackground = false;
  QPainter painter(&image);
  // The last transform set applies first: a point is zoomed, then shifted, then enlarged. With
  // zoom 0.5, offset (100, 40) and a capture scale of 2, design point (200, 100) becomes (100,
  // 50), then (200, 90), then (400, 180).
  painter.scale(kCaptureScale, kCaptureScale);
  painter.translate(canvas_->canvasOffset());
  painter.scale(canvas_->canvasZoom(), canvas_->canvasZoom());
  design.paint(painter);
  return image;
}

QCoro::Task<std::optional<QRgb>> FrameDesignerPage::pickColorFromFrame() {
  QPointer<FrameDesignerPage> self(this);
  const QImage capture = captureCanvas();
  if (capture.isNull()) co_return std::nullopt;
  QPointer<ColourSamplingDialog> dialog = new ColourSamplingDialog(capture, this);
  AppDialog::closeOnOutsideClick(dialog);
  // open() returns at once, so the result has to be awaited through `finished`.
  dialog->open();
  co_await qCoro(dialog.data(), &QDialog::finished);
  // The dialog is a child of the page and goes with it, hence the test before its colour is read.
  if (!dialog) co_return std::nullopt;
  const std::optional<QRgb> colour = dialog->colour();
  // Deferred deletion, since this code may be running inside the dialog's own `finished` signal.
  dialog->deleteLater();
  if (!self) co_return std::nullopt;
  co_return colour;
}
