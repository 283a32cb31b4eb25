// The designer page's project and elements: a new project from a template or a picture, texts and elements added.
#include "app/features/frame_designer/presentation/frame_designer_page.h"

#include <QDateTime>
#include <QFileInfo>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/features/frame_designer/presentation/design_pictures.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/page_file_work.h"

void FrameDesignerPage::createNewProject(const FrameTemplate& frameTemplate) {
  service_->createNewProject(frameTemplate);
}

// Turns a chosen PNG into a template of the picture's own size and starts a project from it.
// Cancelling ends without a message; a dialog that cannot be shown, a file that gives no answer
// and an unreadable picture each report an error. `self` is tested after each wait, as the page
// may be gone.
QCoro::Task<void> FrameDesignerPage::uploadCustomFrame() {
  QPointer<FrameDesignerPage> self(this);
  OpenFilesRequest request;
  request.title = loc::tr("בחר קובץ PNG למסגרת");
  request.nameFilters = {QStringLiteral("PNG (*.png *.PNG)")};
  QCoro::Task<FileDialogAnswer> asking = FileDialogs::current().openFiles(QPointer<QWidget>(window()), request);
  const FileDialogAnswer answer = co_await asking;
  if (!self) co_return;
  if (answer.status == FileDialogAnswer::Status::Unavailable) {
    showMessage(loc::tr("שגיאה בטעינת קובץ התמונה"), true);
    co_return;
  }
  if (!answer.chosen() || answer.paths.front().isEmpty()) co_return;
  const QString path = answer.paths.front();
  // The outer optional is empty when the file gave no answer, the inner one when it answered but
  // no picture size could be read.
  QFuture<std::optional<std::optional<QSize>>> reading =
      files_->run(path, [path] { return DesignPictures::readPictureSize(path); });
  const std::optional<std::optional<QSize>> read = co_await reading;
  if (!self) co_return;
  if (!read) {
    showMessage(filesGaveNoAnswer({path}), true);
    co_return;
  }
  const std::optional<QSize> size = *read;
  if (!size) {
    showMessage(loc::tr("שגיאה בטעינת קובץ התמונה"), true);
    co_return;
  }
  FrameTemplate custom;
  // The time in milliseconds tells one upload's id from another's.
  custom.id = QStringLiteral("custom_%1").arg(QDateTime::currentMSecsSinceEpoch());
  custom.type = FrameTemplateType::custom;
  custom.name = QFileInfo(path).fileName();
  custom.size = QSizeF(*size);
  custom.backgroundColor = 0x00000000;
  // Only the path is kept, so the design goes on depending on the file staying where it is.
  custom.customImagePath = path;
  custom.hasTransparentInterior = true;
  createNewProject(custom);
}

void FrameDesignerPage::addTextToCanvas(const QString& text, const ElementTextStyle& style, double strokeWidth,
                                        QRgb strokeColor) {
  const QSizeF t = templateSize();
  // The position is 200 left of and 50 above the template's centre: (300, 350) on a 1000 x 800
  // template. The service takes the stroke colour before the style and the width after it, unlike
  // this method.
  service_->addTextElement(text, QPointF(t.width() / 2 - 200, t.height() / 2 - 50), strokeColor, style, strokeWidth);
}

void FrameDesignerPage::addElementFromPanel(const ElementAsset& asset) {
  const QSizeF t = templateSize(), s = asset.defaultSize;
  // Lines up the centres of asset and template: a 200 x 100 asset on 1000 x 800 goes to (400,
  // 350).
  addElementToCanvas(asset, QPointF(t.width() / 2 - s.width() / 2, t.height() / 2 - s.height() / 2));
}

// Chooses by file suffix, in any letter case. Only .svg is added as SVG; every other suffix, or
// none, counts as an image.
void FrameDesignerPage::addElementToCanvas(const ElementAsset& asset, QPointF position) {
  const QString path = asset.assetPath.toLower();
  const bool picture = path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".jpg")) ||
                       path.endsWith(QLatin1String(".jpeg"));
  if (!picture && path.endsWith(QLatin1String(".svg"))) {
    service_->addSvgElement(asset, position);
  } else {
    service_->addImageElement(asset, position);
  }
}

// The parameters are taken by value because the coroutine outlives the caller's arguments once it
// suspends.
QCoro::Task<std::optional<ElementAsset>> FrameDesignerPage::uploadAndAddElement(QString sourcePath, QString name,
                                                                               QSizeF defaultSize) {
  QPointer<FrameDesignerPage> self(this);
  QCoro::Task<Result<ElementAsset>> adding = service_->addCustomElementFromFile(defaultSize, name, sourcePath);
  const Result<ElementAsset> added = co_await adding;
  // Success is returned even if the page has gone, since no member is needed; only the error
  // messages below need the page.
  if (added.isSuccess()) co_return added.value();
  if (!self) co_return std::nullopt;
  // A file that could not be copied says why; the preferences store tells its own refusals.
  if (added.error()->kind == AppError::Kind::FileSystem)
    showMessage(loc::tr("שגיאה בהעלאת האלמנט {0}: {1}", loc::isolated(name), added.error()->message), true);
  else
    showMessage(loc::tr("שגיאה בהעלאת האלמנט"), true);
  co_return std::nullopt;
}
