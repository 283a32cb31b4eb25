// Keeps the program's window from closing without a word while the home
// screen holds photos (the batch lives only in memory) or the collage or the
// frame design holds work: the title bar's close and a close from the
// window system ask first, and Cancel keeps the program open. Nothing is
// saved. A close made by the program itself (the terminate signals) is not
// asked about.
#pragma once

#include <QObject>
#include <QPointer>

#include "app/shared/app_dialog.h"

class QWidget;

class UnsavedWorkCloseQuestion : public QObject {
  Q_OBJECT
 public:
  // Watches the window that holds `root`, from the time `root` is shown in it.
  explicit UnsavedWorkCloseQuestion(QWidget* root);

  // The home screen holds a photo, the collage a photo or a caption, or the
  // frame design an element.
  static bool hasUnsavedWork();

  // Closes the window at once without work, else asks (one question at a time).
  void requestClose();
  AppDialog* question() const { return question_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ask();
  // Closes the window, unless the store holds changes it could not write:
  // then that question is asked and closes the window on its answer.
  void closeUnlessDataUnsaved();
  void watchWindow();

  QWidget* root_;
  QPointer<QWidget> window_;
  QPointer<AppDialog> question_;
};
