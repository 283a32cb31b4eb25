// The print panel's one modal progress dialog: a message, the progress ring
// and, when a cancel handler is given, a Cancel button, which Escape presses
// too. Opening it while open only changes its message and cancel handler.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

#include "app/features/printing/presentation/progress_state.h"
#include "app/shared/progress_dialog_content.h"


class PrintProgressDialog : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBodyWidth = 280;

  // The dialog is modal over the window of `context`; a gone context neither
  // opens nor closes it.
  explicit PrintProgressDialog(QWidget* context, QObject* parent = nullptr);
  ~PrintProgressDialog() override;

  // Shows the dialog (not waited for) or, when open, shows `message` with a
  // ring without a value. `onCancel` replaces the stored handler.
  void open(const QString& message, std::function<void()> onCancel = {});
  // A new value while the dialog is open (shown again when it stepped
  // aside); nothing when closed.
  void update(const ProgressState& state);
  // Hides the open dialog while another window (the page preview) has the
  // operator's eye, so that its ring neither turns nor draws behind it; the
  // next open or update shows it again.
  void stepAside();
  // Closes this dialog only; harmless when closed.
  void close();

  bool isOpen() const { return dialog_ != nullptr; }
  QDialog* dialog() const { return dialog_; }
  ProgressDialogContent* content() const { return content_; }

 signals:
  // Each message as it is shown; one may be replaced within a turn of the event loop.
  void messageShown(const QString& message);

 private:
  void rebuildContent(const ProgressState& state);

  QPointer<QWidget> context_;
  QPointer<QDialog> dialog_;
  QPointer<ProgressDialogContent> content_;
  std::function<void()> onCancel_;
};
