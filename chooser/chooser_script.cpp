/*
 * Turns command-line arguments into a queue of steps and plays them on the first dialog handed to
 * follow(). Timers drive it: begin() runs once, then next() takes one step at a time and schedules
 * itself until the queue is empty or the dialog is gone. Clicks are synthetic mouse events sent to
 * the dialog's own widgets, found by object name. Apart from the queue, an application-wide event
 * filter, present only with --yes, answers message boxes and logs their text.
 */
#include "chooser/chooser_script.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// The role in which Qt's side list keeps the address of each place.
constexpr int kPlaceUrlRole = Qt::UserRole + 1;

// Delivered before this returns, and through the application's event filters, so ChooserSession
// sees these clicks as it sees an operator's.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at) {
  QMouseEvent event(type, at, to->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(to, &event);
}

}  // namespace

std::unique_ptr<ChooserScript> ChooserScript::fromArguments(const QStringList& arguments, std::function<void()> hold) {
  std::unique_ptr<ChooserScript> script(new ChooserScript);
  script->hold_ = std::move(hold);
  bool any = false;
  // Starts past the program's name and stops one short of the end: an option given last, without
  // its value, is ignored. The inner ++i skips the value, so it is never read as an option itself.
  for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == QLatin1String("--do")) {
      script->steps_ << arguments.at(++i);
    } else if (argument == QLatin1String("--screenshot")) {
      script->screenshot_ = arguments.at(++i);
    } else if (argument == QLatin1String("--yes")) {
      script->questions_ = arguments.at(++i);
    } else {
      continue;
    }
    any = true;
  }
  if (!any) return {};
  if (!script->questions_.isEmpty()) qApp->installEventFilter(script.get());
  return script;
}

void ChooserScript::follow(QFileDialog* dialog) {
  // The session calls this each time a file dialog shows; the one already followed is kept.
  if (dialog_) return;
  dialog_ = dialog;
  // The places to click, known to the dialog before anything is held.
  QList<QUrl> places = dialog->sidebarUrls();
  for (const QString& step : steps_)
    if (step.startsWith(QLatin1String("place:"))) places << QUrl::fromLocalFile(step.mid(6));
  if (places != dialog->sidebarUrls()) dialog->setSidebarUrls(places);
  // Once the folder is listed, or a while after it should have been.
  if (auto* model = dialog->findChild<QFileSystemModel*>())
    connect(model, &QFileSystemModel::directoryLoaded, this, [this] { QTimer::singleShot(300, this, &ChooserScript::begin); });
  // Whichever timer fires first starts the script; begun_ turns the later ones away, including
  // those set off by folders listed during the steps.
  QTimer::singleShot(3000, this, &ChooserScript::begin);
}

void ChooserScript::begin() {
  if (begun_ || !dialog_) return;
  begun_ = true;
  if (!screenshot_.isEmpty()) dialog_->grab().save(screenshot_);
  next();
}

void ChooserScript::next() {
  if (steps_.isEmpty() || !dialog_) return;
  // The pause is counted from the return of play(), so a step that blocks delays the next one.
  play(steps_.takeFirst());
  // A moment for what the step set off (a folder listed, a beat told).
  QTimer::singleShot(700, this, &ChooserScript::next);
}

void ChooserScript::play(const QString& step) {
  // Split at the first colon only: "type:a:b" gives "type" and "a:b". Without a colon, left(-1)
  // returns the whole step, as for "back".
  const qsizetype colon = step.indexOf(QLatin1Char(':'));
  const QString what = step.left(colon);
  const QString value = colon < 0 ? QString() : step.mid(colon + 1);
  auto* list = dialog_->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  auto* model = dialog_->findChild<QFileSystemModel*>();
  if (what == QLatin1String("type")) {
    if (auto* name = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(value);
    // Invoked by name because accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(dialog_.data(), "accept");
  } else if ((what == QLatin1String("click") || what == QLatin1String("enter")) && list && model) {
    const QModelIndex item = model->index(dialog_->directory().absoluteFilePath(value));
    clickAt(list->viewport(), list->visualRect(item), what == QLatin1String("enter"));
  } else if (what == QLatin1String("back") || what == QLatin1String("up")) {
    const QString name = what == QLatin1String("back") ? QStringLiteral("backButton") : QStringLiteral("toParentButton");
    if (auto* button = dialog_->findChild<QToolButton*>(name)) clickAt(button, button->rect(), false);
  } else if (what == QLatin1String("place")) {
    auto* places = dialog_->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!places) return;
    for (int row = 0; row < places->model()->rowCount(); ++row) {
      const QModelIndex place = places->model()->index(row, 0);
      if (place.data(kPlaceUrlRole).toUrl() == QUrl::fromLocalFile(value))
        clickAt(places->viewport(), places->visualRect(place), false);
    }
  } else if (what == QLatin1String("goto")) {
    dialog_->setDirectory(value);
  } else if (what == QLatin1String("hold") && hold_) {
    hold_();
  }
}

void ChooserScript::clickAt(QWidget* view, const QRect& item, bool twice) {
  const QPoint at = item.center();
  sendMouse(view, QEvent::MouseButtonPress, at);
  sendMouse(view, QEvent::MouseButtonRelease, at);
  if (!twice) return;
  // A double click follows a complete single click, the order in which Qt delivers a real one.
  sendMouse(view, QEvent::MouseButtonDblClick, at);
  sendMouse(view, QEvent::MouseButtonRelease, at);
}

void ChooserScript::note(const QString& text) const {
  // Opened and closed for each note, so the text is on file even though the session ends the
  // process with _exit(), which runs no destructors.
  QFile log(questions_);
  if (log.open(QIODevice::Append)) log.write(text.toUtf8() + '\n');
}

bool ChooserScript::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return false;
  if (auto* question = qobject_cast<QMessageBox*>(watched)) {
    // Put off until the box has finished showing, and dropped if the box is destroyed first. A box
    // without a Yes button is noted but left open.
    QTimer::singleShot(0, question, [this, question] {
      note(question->text());
      if (QAbstractButton* yes = question->button(QMessageBox::Yes)) yes->click();
    });
  } else if (auto* message = qobject_cast<QLabel*>(watched);
             message && message->objectName() == QLatin1String("typedNameMessage")) {
    note(message->text());
  }
  return false;
}
