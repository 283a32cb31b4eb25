// The standard dialog frame: title, a scrolling body and a row of actions.
//
//   auto* dialog = new AppDialog(loc::tr("..."), {body widgets}, {buttons}, parentWidget);
//   dialog->open();  // modal; connect to finished(int), or co_await qCoro(dialog, &QDialog::finished)
//
// It is at most `maxWidth` wide and at most max(240, maxHeightFactor x window
// height) high, never higher than the window, and keeps 24 pixels from the
// window's edges; it is centred over the window of its parent.
#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

class QLabel;
class QScrollArea;

class AppDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWindowMargin = 24;
  static constexpr int kPadding = 24;

  AppDialog(const QString& title, const QList<QWidget*>& children, const QList<QWidget*>& actions,
            QWidget* parent, double maxWidth = 480, double maxHeightFactor = 0.8);

  // A press outside `dialog` closes it without a result, as its cancel does.
  // Call before it is shown; the dialog then stands as a popup, not modal.
  static void closeOnOutsideClick(QDialog* dialog);

  // The largest size the dialog may take in a window of `windowSize`.
  static QSize maxSizeFor(QSize windowSize, double maxWidth, double maxHeightFactor);
  // The area a dialog stands over: its parent's window, else its screen.
  static QRect hostArea(const QWidget* dialog);

  QLabel* titleLabel() const { return title_; }
  QScrollArea* body() const { return scroll_; }
  // Null when the dialog has no actions.
  QWidget* actionRow() const { return actionRow_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void fitToWindow();
  void applyTheme();

  double maxWidth_;
  double maxHeightFactor_;
  QLabel* title_;
  QScrollArea* scroll_;
  QWidget* actionRow_ = nullptr;
};
