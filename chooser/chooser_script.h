// What the chooser does by itself when it is started to be checked rather
// than used: the operator's part played from its arguments, as clicks and
// keys on the dialog as it is shown (the end-to-end tests, the screenshots).
// Steps run in order, a moment apart, once the dialog has listed its folder:
//
//   --do type:NAME     types NAME in the name field and presses Open or Save
//   --do click:NAME    clicks the listed file or folder NAME
//   --do enter:NAME    double-clicks the listed folder NAME
//   --do back, --do up clicks Back or Up
//   --do place:PATH    clicks PATH among the places (added to them as the dialog shows)
//   --do goto:PATH     shows the folder PATH
//   --do hold          calls the `hold` the chooser was started with
//   --yes FILE         answers Yes to each question, noting its text in FILE,
//                      and notes there each message the dialog tells
//   --screenshot FILE  saves a picture of the dialog before the first step
//
// Without these arguments there is no script.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;

class ChooserScript : public QObject {
  Q_OBJECT
 public:
  // Nothing when `arguments` ask for no script.
  static std::unique_ptr<ChooserScript> fromArguments(const QStringList& arguments, std::function<void()> hold = {});

  // Plays the script on `dialog`, just shown.
  void follow(QFileDialog* dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChooserScript() = default;
  void begin();
  void next();
  void play(const QString& step);
  void clickAt(QWidget* view, const QRect& item, bool twice);
  void note(const QString& text) const;

  QStringList steps_;
  QString screenshot_;
  QString questions_;  // the file the questions are noted in; empty: none answered
  std::function<void()> hold_;
  QPointer<QFileDialog> dialog_;
  bool begun_ = false;
};
