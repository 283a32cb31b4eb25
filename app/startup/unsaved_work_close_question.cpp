/*
 * Puts a question between a request to close and the closing of the window. Requests arrive by two
 * routes, requestClose and a spontaneous close event caught by the filter, and both look at
 * hasUnsavedWork first and at the store's unwritten changes second. A confirmed question ends in
 * closeUnlessDataUnsaved, whose own close call is not spontaneous and so passes the filter. Both
 * routes share question_, which keeps a second dialog from opening over the first.
 */
#include "app/startup/unsaved_work_close_question.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/shared/app_dialog.h"
#include "app/shared/unsaved_data_question.h"

UnsavedWorkCloseQuestion::UnsavedWorkCloseQuestion(QWidget* root) : QObject(root), root_(root) {
  root->installEventFilter(this);
  watchWindow();
}

bool UnsavedWorkCloseQuestion::hasUnsavedWork() {
  if (auto* images = ServiceLocator::tryGet<ImageManager>(); images && !images->images().isEmpty()) return true;
  if (auto* collage = ServiceLocator::tryGet<CollageService>(); collage && collage->currentProject()) {
    const CollageProject& project = *collage->currentProject();
    if (!project.textItems.isEmpty()) return true;
    for (const CollagePhotoItem& photo : project.photoItems) {
      // A collage without text whose photo items all fail isReal does not count as work.
      if (photo.isReal()) return true;
    }
  }
  return FrameDesignerService::instance().getProjectStats().value(QStringLiteral("elements")) > 0;
}

void UnsavedWorkCloseQuestion::requestClose() {
  if (question_) return;
  if (!hasUnsavedWork()) {
    closeUnlessDataUnsaved();
    return;
  }
  ask();
}

void UnsavedWorkCloseQuestion::watchWindow() {
  QWidget* window = root_->window();
  if (window == window_) return;
  // The root keeps its filter even when it stops being the window itself: its Show and
  // ParentChange events are what lead back here after a move into another window.
  if (window_ && window_ != root_) window_->removeEventFilter(this);
  window_ = window;
  if (window != root_) window->installEventFilter(this);
}

bool UnsavedWorkCloseQuestion::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) watchWindow();
  // Only the window system's close is asked about here; the title bar asks
  // through requestClose, and a close the program makes itself goes through.
  if (watched == window_ && event->type() == QEvent::Close && event->spontaneous()) {
    // An open question holds the window even if the work has gone in the meantime; the dialog
    // already there stays and no second one is made.
    if (question_ || hasUnsavedWork()) {
      event->ignore();
      if (!question_) ask();
      return true;
    }
    // Changes the store could not write are asked about too; its own
    // question closes the window when the operator confirms.
    if (UnsavedDataQuestion::askBeforeClosing(window_)) {
      event->ignore();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void UnsavedWorkCloseQuestion::ask() {
  auto* text = new QLabel(loc::tr("האם אתה בטוח שברצונך לסגור את האפליקציה?") + QStringLiteral("\n\n") +
                          loc::tr("שינויים שלא נשמרו עלולים להימחק."));
  text->setWordWrap(true);
  auto* cancel = new QPushButton(loc::tr("בטל"));
  cancel->setObjectName(QStringLiteral("cancelCloseApp"));
  cancel->setProperty("variant", QStringLiteral("text"));
  auto* close = new QPushButton(loc::tr("סגור"));
  close->setObjectName(QStringLiteral("confirmCloseApp"));
  close->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(root_).colors.error.name(QColor::HexArgb)));
  auto* dialog = new AppDialog(loc::tr("סגירת האפליקציה"), {text}, {cancel, close}, root_);
  dialog->setObjectName(QStringLiteral("closeAppDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  AppDialog::closeOnOutsideClick(dialog);
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(close, &QPushButton::clicked, dialog, [this, dialog] {
    dialog->accept();
    closeUnlessDataUnsaved();
  });
  // The dialog deletes itself on closing, which clears this QPointer and so lets the next request
  // ask again.
  question_ = dialog;
  dialog->open();
}

void UnsavedWorkCloseQuestion::closeUnlessDataUnsaved() {
  QWidget* window = root_->window();
  if (window && !UnsavedDataQuestion::askBeforeClosing(window)) window->close();
}
