// The chooser process itself, started by the program as for every open and
// save, with the operator's part played by its script arguments: what is typed
// in its dialog comes back as the program's answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "app/shared/chooser_file_dialogs.h"
#include "tests/support/test_util.h"

namespace {

// True only when the file opens and its one byte is accepted, so a failed setup stops the test
// before a chooser starts.
bool touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

TEST(ChooserProcess, AnswersWhatIsTypedInItsDialog) {
  QTemporaryDir dir;
  const QString home = dir.filePath(QStringLiteral("home"));
  const QString folder = dir.filePath(QStringLiteral("photos"));
  ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(folder + QStringLiteral("/sub")));
  for (const char* name : {"a.jpg", "b.jpg", "x.png"}) ASSERT_TRUE(touch(QDir(folder).filePath(QLatin1String(name))));
  ASSERT_TRUE(touch(QDir(home).filePath(QStringLiteral("t.jpg"))));
  // A file of the same name in the folder shown: "~" is the home, not it.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/~")));
  ASSERT_TRUE(touch(folder + QStringLiteral("/~/t.jpg")));
  // Set before the first chooser starts, because a child process gets its environment when it is
  // launched.
  testutil::ScopedEnv ownHome("HOME", home.toStdString());
  // The path is handed to the chooser after --yes; whether the file exists afterwards tells if a
  // question was asked.
  const QString questions = dir.filePath(QStringLiteral("questions.txt"));

  QWidget window;
  window.resize(600, 400);
  window.show();

  using Ask = std::function<QCoro::Task<FileDialogAnswer>(FileDialogs&, QWidget*)>;
  const QStringList pictures{QStringLiteral("Pictures (*.jpg *.png)")};
  struct Case {
    const char* name;
    QString typed;
    // Takes the dialogs as an argument because each case builds its own; the lambdas below capture
    // the folder and filters by reference and run while both are alive.
    Ask ask;
    QStringList chosen;
    bool questionAsked;
  };
  const Case cases[] = {
      {"open several", QStringLiteral("\"a.jpg\" \"b.jpg\""),
       [&](FileDialogs& d, QWidget* w) { return d.openFiles(w, {QStringLiteral("בחר תמונות"), folder, pictures, true}); },
       {QDir(folder).filePath(QStringLiteral("a.jpg")), QDir(folder).filePath(QStringLiteral("b.jpg"))}, false},
      {"save onto a name there", QStringLiteral("x"),
       [&](FileDialogs& d, QWidget* w) {
         // The typed "x" replaces the suggested new.png and gains the suffix png, giving x.png.
         // That file was made above, so this is the one case that expects a question.
         return d.saveFile(w, {QStringLiteral("שמירה"), folder, QStringLiteral("new.png"), pictures, QStringLiteral("png")});
       },
       {QDir(folder).filePath(QStringLiteral("x.png"))}, true},
      {"pick a folder", QStringLiteral("sub"),
       [&](FileDialogs& d, QWidget* w) { return d.pickFolder(w, {QStringLiteral("תיקייה"), folder}); },
       {QDir(folder).filePath(QStringLiteral("sub"))}, false},
      {"the home by ~", QStringLiteral("~/t.jpg"),
       [&](FileDialogs& d, QWidget* w) { return d.openFiles(w, {QStringLiteral("בחר תמונות"), folder, pictures, false}); },
       {QDir(home).filePath(QStringLiteral("t.jpg"))}, false},
      {"the home by $HOME", QStringLiteral("$HOME/t.jpg"),
       [&](FileDialogs& d, QWidget* w) { return d.openFiles(w, {QStringLiteral("בחר תמונות"), folder, pictures, false}); },
       {QDir(home).filePath(QStringLiteral("t.jpg"))}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The save case leaves this file behind; without the removal, "pick a folder" after it would
    // seem to have asked a question too.
    QFile::remove(questions);
    // The script is part of the constructor's arguments, so a new object is needed for each typed
    // text.
    ChooserFileDialogs dialogs(QStringLiteral(STICKORA_CHOOSER), {QStringLiteral("--do"), QStringLiteral("type:") + c.typed,
                                                                  QStringLiteral("--yes"), questions});
    std::optional<FileDialogAnswer> answer;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda keeps
    // a name and stays in scope until the answer has come.
    auto asking = [&]() -> QCoro::Task<void> {
      QCoro::Task<FileDialogAnswer> shown = c.ask(dialogs, &window);
      answer = co_await std::move(shown);
    };
    QCoro::Task<void> started = asking();
    // The answer arrives through the event loop, which has to turn here for the coroutine to
    // resume.
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, FileDialogAnswer::Status::Chosen);
    // List equality includes the order: a.jpg has to come before b.jpg, as typed.
    EXPECT_EQ(answer->paths, c.chosen);
    EXPECT_EQ(QFile::exists(questions), c.questionAsked);
  }
}

}  // namespace
