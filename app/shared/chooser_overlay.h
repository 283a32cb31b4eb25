// Lies over the program's window while the chooser process asks the operator
// for files, and takes the window's input as a modal dialog would: it names
// what is being chosen and the folder the chooser shows, tells when the
// chooser stops answering, and its Cancel ends the chooser.
//
//   auto* overlay = new ChooserOverlay(window, request.title);
//   connect(overlay, &ChooserOverlay::cancelled, ...);
//   overlay->showFolder(folder);  // as the chooser reports it
//   overlay->tellNoAnswer();      // no beat within the limit
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class ChooserOverlay : public QWidget {
  Q_OBJECT
 public:
  // Over the whole of `window` (a window, not a widget inside one), shown at once.
  ChooserOverlay(QWidget* window, const QString& title);
  ~ChooserOverlay() override;

  // The folder the chooser shows; it answers again.
  void showFolder(const QString& folder);
  // The chooser stopped answering in the folder it showed last.
  void tellNoAnswer();

  QString folderText() const;
  QString messageText() const;  // empty while the chooser answers
  QPushButton* cancelButton() const { return cancel_; }

 signals:
  void cancelled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  bool isMine(QObject* object) const;
  // The card in the middle, as high as its texts.
  void place();

  QPointer<QWidget> window_;
  QWidget* card_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* folder_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QString shownFolder_;
};
