// The designer page's dialogs: changing the template, closing the project, replacing an existing file.
#include "app/features/frame_designer/presentation/frame_designer_page.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/template_selector.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/shared/app_dialog.h"

namespace {

// A question with "ביטול" (rejects) and a raised `confirm` button (accepts);
// `names` are the two buttons' object names.
AppDialog* questionDialog(const QString& title, const QString& question, std::pair<const char*, const char*> names,
                          const QString& confirm, QWidget* parent) {
  // The dialog is returned unopened, and nothing here deletes it: the caller opens it, reads the
  // result from finished and disposes of it.
  auto* text = new QLabel(question);
  text->setWordWrap(true);
  auto* cancelButton = new QPushButton(loc::tr("ביטול"));
  cancelButton->setObjectName(QString::fromLatin1(names.first));
  cancelButton->setProperty("variant", QStringLiteral("text"));
  auto* confirmButton = new QPushButton(confirm);
  confirmButton->setObjectName(QString::fromLatin1(names.second));
  auto* dialog = new AppDialog(title, {text}, {cancelButton, confirmButton}, parent);
  QObject::connect(cancelButton, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(confirmButton, &QPushButton::clicked, dialog, &QDialog::accept);
  return dialog;
}

}  // namespace

void FrameDesignerPage::showTemplateSelector() {
  auto* area = new QWidget();
  area->setFixedSize(600, 420);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  // The dialog is wider than the fixed 600 pixel area by one padding on each side, so the area
  // keeps its full width.
  auto* dialog = new AppDialog(loc::tr("החלף תבנית"), {area}, {}, this, 600 + 2 * AppDialog::kPadding, 0.9);
  dialog->setObjectName(QStringLiteral("changeTemplateDialog"));
  QPointer<AppDialog> guard(dialog);
  auto* selector = new TemplateSelector(
      service_->availableTemplates(),
      [this, guard](const FrameTemplate& t) {
        // Closing comes first. accept() emits finished, which only schedules the deletion, so the
        // selector whose callback is running survives until control returns to the event loop. The
        // guard covers a dialog that is already gone.
        if (guard) guard->accept();
        changeTemplate(t);
      },
      TemplateSelector::Height::Bounded);
  layout->addWidget(selector);
  AppDialog::closeOnOutsideClick(dialog);
  connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  dialog->open();
}

// Works in three steps: the canvas goes now, the service gets the template on the next event-loop
// turn, and a new canvas is built on the turn after. While the flag is set, refresh() builds no
// canvas, and the null canvas_ makes refreshDesign() pass over it. The template is captured by
// copy because the caller's reference may have ended when the timer fires. With the page as
// context object, neither timer runs after its destruction.
void FrameDesignerPage::changeTemplate(const FrameTemplate& frameTemplate) {
  isChangingTemplate_ = true;
  if (canvas_) {
    canvas_->hide();
    canvas_->deleteLater();
    canvas_ = nullptr;
  }
  // The template changes only while no canvas is shown; a new canvas fits it.
  QTimer::singleShot(0, this, [this, frameTemplate] {
    service_->changeTemplate(frameTemplate);
    QTimer::singleShot(0, this, [this] {
      isChangingTemplate_ = false;
      buildCanvas();
    });
  });
}

void FrameDesignerPage::showCloseProjectDialog() {
  AppDialog* dialog = questionDialog(loc::tr("סגור פרוייקט"),
                                     loc::tr("האם ברצונך לסגור את הפרוייקט? שינויים שלא נשמרו יאבדו."),
                                     {"cancelClose", "confirmClose"}, loc::tr("סגור"), this);
  dialog->setObjectName(QStringLiteral("closeProjectDialog"));
  // Cancelling and pressing Escape both arrive here as Rejected and leave the project open. The
  // service is tested again because it may have gone while the dialog stood open.
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    dialog->deleteLater();
    if (result == QDialog::Accepted && service_) service_->closeProject();
  });
  dialog->open();
}

// The path is taken by value, as a reference could dangle once the coroutine is suspended.
QCoro::Task<bool> FrameDesignerPage::confirmReplace(QString path) {
  // A QPointer, because the dialog can be destroyed with its parent while the coroutine waits.
  QPointer<AppDialog> dialog =
      questionDialog(loc::tr("הקובץ כבר קיים"),
                     loc::tr("הקובץ {0} כבר קיים. להחליף אותו?", loc::isolatedPath(QFileInfo(path).fileName())),
                     {"keepFile", "replaceFile"}, loc::tr("החלף"), this);
  dialog->setObjectName(QStringLiteral("replaceFileDialog"));
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
  // Only an explicit confirmation yields true; a dialog dismissed in another way counts as keeping
  // the existing file.
  co_return result == QDialog::Accepted;
}
