/*
 * Holds back the closing of a window while the preferences store has unsaved changes, and puts the
 * choice to the operator in a dialog. The dialog opens without blocking, so the caller gets true
 * at once and must leave the window open. The later answer arrives through the button connections,
 * which either dismiss the dialog or close the window.
 */
#include "app/shared/unsaved_data_question.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "app/core/localization/tr.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_dialog.h"

bool UnsavedDataQuestion::askBeforeClosing(QWidget* window) {
  auto* store = ServiceLocator::tryGet<PreferencesStore>();
  if (!window || !store || !store->hasUnsavedChanges()) return false;
  // The object name set on the dialog below is the mark looked for here, so a second close request
  // does not stack a second question.
  if (window->findChild<AppDialog*>(QStringLiteral("unsavedDataQuestion"))) return true;  // asked already

  auto* text = new QLabel(store->failureNotice() + QStringLiteral("\n\n") +
                          loc::tr("שינויים שלא נשמרו יאבדו עם סגירת התוכנה."));
  text->setWordWrap(true);
  auto* stay = new QPushButton(loc::tr("בטל"));
  stay->setObjectName(QStringLiteral("stayOpen"));
  stay->setProperty("variant", QStringLiteral("text"));
  auto* close = new QPushButton(loc::tr("סגור"));
  close->setObjectName(QStringLiteral("closeAnyway"));
  close->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(window).colors.error.name(QColor::HexArgb)));
  auto* dialog = new AppDialog(loc::tr("הנתונים לא נשמרו"), {text}, {stay, close}, window);
  dialog->setObjectName(QStringLiteral("unsavedDataQuestion"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(stay, &QPushButton::clicked, dialog, &QDialog::reject);
  // The window may be destroyed before the answer comes; the guarded pointer is then null and the
  // close is skipped.
  QPointer<QWidget> target(window);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog, target] {
    dialog->accept();
    if (target) target->close();
  });
  dialog->open();
  return true;
}
