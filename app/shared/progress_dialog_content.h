// The content of the progress dialog: a message, the progress ring and an
// optional Cancel button. The dialog around it belongs to the caller.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class ModernProgressRing;

class ProgressDialogContent : public QWidget {
  Q_OBJECT
 public:
  // `progress` in 0..1, or none for a progress that is not known; without
  // `onCancel` there is no Cancel button.
  ProgressDialogContent(QString message, std::optional<double> progress = std::nullopt,
                        std::function<void()> onCancel = {}, QWidget* parent = nullptr);

  void setMessage(const QString& message);
  const QString& message() const { return message_; }
  // A lower value than the one shown leaves the ring where it is.
  void setProgress(std::optional<double> progress);

  ModernProgressRing* ring() const { return ring_; }
  QPushButton* cancelButton() const { return cancel_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  class MessageLabel;

  QString message_;
  MessageLabel* label_;
  ModernProgressRing* ring_;
  QPushButton* cancel_ = nullptr;
};
