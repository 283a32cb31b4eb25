#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/localization/app_locale.h"
#include "app/core/theme/app_theme.h"
#include "app/core/localization/qt_own_texts.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"
#include "app/shared/chooser_file_dialogs.h"
#include "app/shared/file_dialogs.h"
#include "chooser/qt_file_dialogs.h"
#include "tests/support/test_util.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

namespace {

// The file dialog shown now, if any.
QFileDialog* shownFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// Chooses `path` in the dialog shown, as the operator does: its folder, then
// its name typed.
void choose(QFileDialog* dialog, const QString& path) {
  const QFileInfo file(path);
  dialog->setDirectory(file.absolutePath());
  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file.fileName());
  static_cast<QDialog*>(dialog)->accept();
}

// Finishes the file dialog once it shows, choosing `path` or cancelling.
void answerOpenDialog(std::optional<QString> path) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, path] {
    QFileDialog* dialog = shownFileDialog();
    if (!dialog) return;
    poll->deleteLater();
    if (path) {
      choose(dialog, *path);
    } else {
      dialog->reject();
    }
  });
  poll->start(10);
}

template <class T>
std::optional<T> runTask(QCoro::Task<T> task) {
  std::optional<T> out;
  auto runner = [&]() -> QCoro::Task<void> { out = co_await std::move(task); };
  auto started = runner();
  testutil::waitUntil([&] { return out.has_value(); });
  return out;
}

// A home folder of the test's own, with the Pictures folder the desktop names
// in it (or none), for as long as it lives.
class OwnHome {
 public:
  explicit OwnHome(bool withPictures = true)
      : home_("HOME", dir_.filePath(QStringLiteral("home")).toStdString()),
        config_("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toStdString()) {
    QDir().mkpath(home());
    QDir().mkpath(config());
    if (withPictures) QDir().mkpath(pictures());
    QFile dirs(config() + QStringLiteral("/user-dirs.dirs"));
    if (dirs.open(QIODevice::WriteOnly)) dirs.write("XDG_PICTURES_DIR=\"" + pictures().toUtf8() + "\"\n");
  }
  QString home() const { return dir_.filePath(QStringLiteral("home")); }
  QString config() const { return dir_.filePath(QStringLiteral("config")); }
  QString pictures() const { return home() + QStringLiteral("/Pictures"); }
  // A folder in the home with the files named.
  QString folder(const QString& name, const QStringList& files = {}) const {
    const QString path = home() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    for (const QString& file : files) {
      QFile f(path + QLatin1Char('/') + file);
      if (f.open(QIODevice::WriteOnly)) f.write("photo");
    }
    return path;
  }

 private:
  QTemporaryDir dir_;
  testutil::ScopedEnv home_;
  testutil::ScopedEnv config_;
};

// Hears a kept dialog, whose use is about to end, list the empty folder it
// rests at between uses: it is then free for the next ask.
class RestWatch {
 public:
  explicit RestWatch(QFileDialog* dialog)
      : dialog_(dialog), model_(dialog->findChild<QFileSystemModel*>()), used_(dialog->directory().absolutePath()) {
    if (model_)
      listed_ = QObject::connect(model_, &QFileSystemModel::directoryLoaded,
                                 [this](const QString& path) { loaded_ << path; });
  }
  ~RestWatch() { QObject::disconnect(listed_); }
  // False when the dialog went instead.
  bool waitUntilRested() {
    testutil::waitUntil([&] { return !dialog_ || rested(); }, testutil::kRealWorkMs);
    return dialog_ && rested();
  }

 private:
  bool rested() const { return model_->rootPath() != used_ && loaded_.contains(model_->rootPath()); }

  QPointer<QFileDialog> dialog_;
  QFileSystemModel* model_;
  QString used_;
  QStringList loaded_;
  QMetaObject::Connection listed_;
};

// Awaits `task` on the event loop, its answer into `out`.
QCoro::Task<void> answerInto(std::optional<FileDialogAnswer>& out, QCoro::Task<FileDialogAnswer> task) {
  out = co_await std::move(task);
}

struct ScriptedDialogs : FileDialogs {
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest) override {
    co_return FileDialogAnswer::unavailable();
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override {
    co_return FileDialogAnswer::chosenPaths({QStringLiteral("/tmp")});
  }
};

}  // namespace

TEST(FileDialogs, QtDialogAnswersTheChosenFolderOrCancelled) {
  QTemporaryDir dir;
  QWidget window;
  window.show();
  QtFileDialogs dialogs;

  answerOpenDialog(dir.path());
  auto chosen = runTask(dialogs.pickFolder(&window, {QStringLiteral("folder"), dir.path()}));
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->chosen());
  EXPECT_EQ(chosen->paths, QStringList{dir.path()});

  answerOpenDialog(std::nullopt);
  auto cancelled = runTask(dialogs.pickFolder(&window, {QStringLiteral("folder"), dir.path()}));
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->status, FileDialogAnswer::Status::Cancelled);
  EXPECT_TRUE(cancelled->paths.isEmpty());
}

// A file whose name is raw bytes, as a stick or a customer's archive can bring.
void writeRawName(const QString& folder, const QByteArray& name, const QByteArray& bytes) {
  const QByteArray path = QFile::encodeName(folder) + '/' + name;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
  ::close(fd);
}

TEST(FileDialogs, PickerNamesThePhotosItCannotListForTheirNames) {
  QTemporaryDir dir, clean;
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage photo(16, 16, QImage::Format_RGB32);
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(&buffer, "JPEG"));
  }
  writeRawName(dir.path(), "\xff\xfe.jpg", jpeg);      // a photo the picker leaves out
  writeRawName(dir.path(), "ok.jpg", jpeg);              // listed as usual
  writeRawName(dir.path(), "\xfe notes.txt", "text");   // not a picture the filter asks for
  ASSERT_EQ(::mkdir((QFile::encodeName(dir.path()) + "/\xfa\xfb.jpg").constData(), 0700), 0);  // a folder
  writeRawName(clean.path(), "fine.jpg", jpeg);
  QWidget window;
  window.show();
  QtFileDialogs dialogs;

  OpenFilesRequest request;
  request.startFolder = dir.path();
  request.nameFilters = {QStringLiteral("Pictures (*.jpg *.png)")};
  request.multiple = true;
  std::optional<FileDialogAnswer> answer;
  auto picking = [&]() -> QCoro::Task<void> { answer = co_await dialogs.openFiles(&window, request); };
  auto started = picking();
  QFileDialog* dialog = nullptr;
  QLabel* notice = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    notice = dialog ? dialog->findChild<QLabel*>(QStringLiteral("unreadableNames")) : nullptr;
    return notice && notice->isVisible();
  })) << "the picker says that a photo of the folder is not shown";
  testutil::saveScreenshot(dialog, QStringLiteral("file_picker_unreadable_names"));
  const QString text = notice->text();
  EXPECT_TRUE(text.contains(QStringLiteral("\uFFFD\uFFFD.jpg"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("notes.txt"))) << "the filter's kinds only";
  EXPECT_FALSE(text.contains(QStringLiteral("ok.jpg")));
  EXPECT_FALSE(text.contains(QStringLiteral("\uFFFD\uFFFD.jpg,"))) << "folders are not files to pick";

  // Another folder, whose names all show: the notice goes.
  dialog->setDirectory(clean.path());
  EXPECT_TRUE(testutil::waitUntil([&] { return !notice->isVisible(); }));
  dialog->reject();
  ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->status, FileDialogAnswer::Status::Cancelled);
}

TEST(FileDialogs, RegisteredDialogsTakeThePlaceOfTheChooser) {
  EXPECT_NE(dynamic_cast<ChooserFileDialogs*>(&FileDialogs::current()), nullptr);
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<ScriptedDialogs>());
  auto answer = runTask(FileDialogs::current().openFiles(nullptr, {}));
  ServiceLocator::resetForTesting();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, FileDialogAnswer::Status::Unavailable);
}

// Each kind of dialog is one Qt dialog, kept and shown again: each ask shows
// its own title, mode, kinds of file, folder, suggested name and direction,
// and nothing the operator left in the last use (a selection, a typed name).
TEST(FileDialogs, AKeptDialogShowsEachAskAsItsOwnAndNothingLeftFromTheLast) {
  OwnHome home;
  const QString one = home.folder(QStringLiteral("one"), {QStringLiteral("a.jpg"), QStringLiteral("b.png")});
  const QString two = home.folder(QStringLiteral("two"), {QStringLiteral("c.jpg"), QStringLiteral("d.png")});
  for (const QString& folder : {one, two}) QDir().mkpath(folder + QStringLiteral("/album"));
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  const QString png = QStringLiteral("PNG (*.png)");
  const QString jpg = QStringLiteral("Pictures (*.jpg)");

  struct Case {
    const char* what;
    std::function<QCoro::Task<FileDialogAnswer>()> ask;
    const char* kind;
    bool english;
    QString title;
    QFileDialog::FileMode mode;
    QStringList filters;
    QStringList patterns;  // the kinds of file the list shows
    QString folder;
    QString typed;
    QString suffix;
    QString choose;      // chosen and accepted; else cancelled
    QString navigateTo;  // where the operator goes before cancelling
  };
  const Case cases[] = {
      {"the upload dialog",
       [&] { return dialogs.openFiles(parent, {QStringLiteral("בחר תמונות"), one, {jpg}, true}); },
       "open", false, QStringLiteral("בחר תמונות"), QFileDialog::ExistingFiles, {jpg}, {QStringLiteral("*.jpg")}, one,
       {}, {}, {}, {}},
      {"a frame, in English, chosen",
       [&] { return dialogs.openFiles(parent, {QStringLiteral("Frame"), two, {png}, false}); },
       "open", true, QStringLiteral("Frame"), QFileDialog::ExistingFile, {png}, {QStringLiteral("*.png")}, two, {}, {},
       two + QStringLiteral("/d.png"), {}},
      {"every kind of file",
       [&] { return dialogs.openFiles(parent, {QStringLiteral("Any"), one, {}, false}); },
       "open", false, QStringLiteral("Any"), QFileDialog::ExistingFile, {QStringLiteral("All Files (*)")},
       {QStringLiteral("*")}, one, {}, {}, {}, {}},
      {"a save with a suggested name",
       [&] {
         return dialogs.saveFile(parent, {QStringLiteral("Save frame"), two, QStringLiteral("frame.png"), {png},
                                          QStringLiteral("png")});
       },
       "save", true, QStringLiteral("Save frame"), QFileDialog::AnyFile, {png}, {QStringLiteral("*.png")}, two,
       QStringLiteral("frame.png"), QStringLiteral("png"), {}, {}},
      {"a save without one",
       [&] { return dialogs.saveFile(parent, {QStringLiteral("Save"), one, {}, {png}, {}}); },
       "save", false, QStringLiteral("Save"), QFileDialog::AnyFile, {png}, {QStringLiteral("*.png")}, one, {}, {}, {},
       {}},
      {"a folder, left in another",
       [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder"), two}); },
       "folder", false, QStringLiteral("Folder"), QFileDialog::Directory, {}, {}, two, {}, {}, {}, one},
      {"a folder where the last dialog was left",
       [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder again"), {}}); },
       "folder", true, QStringLiteral("Folder again"), QFileDialog::Directory, {}, {}, one, {}, {}, {}, {}},
  };

  std::map<std::string, QPointer<QFileDialog>> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppLocale::setEnglish(c.english);
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, c.ask());
    ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
    QFileDialog* dialog = shownFileDialog();
    QPointer<QFileDialog>& first = kept[c.kind];
    if (first) {
      EXPECT_EQ(dialog, first.data()) << "one dialog for each kind, shown again";
    }
    first = dialog;

    auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_TRUE(typed && model && list);
    EXPECT_EQ(dialog->windowTitle(), c.title);
    EXPECT_EQ(dialog->layoutDirection(), c.english ? Qt::LeftToRight : Qt::RightToLeft);
    EXPECT_EQ(dialog->fileMode(), c.mode);
    EXPECT_EQ(dialog->acceptMode(), std::string(c.kind) == "save" ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (c.mode != QFileDialog::Directory) {
      EXPECT_EQ(dialog->nameFilters(), c.filters);
      EXPECT_EQ(model->nameFilters(), c.patterns);
    }
    EXPECT_EQ(dialog->directory().absolutePath(), c.folder);
    EXPECT_EQ(typed->text(), c.typed);
    EXPECT_EQ(dialog->defaultSuffix(), c.suffix);
    EXPECT_FALSE(list->selectionModel()->hasSelection());

    std::optional<RestWatch> resting;
    if (!c.choose.isEmpty()) {
      resting.emplace(dialog);
      choose(dialog, c.choose);
    } else {
      // What an operator may leave: a typed name, a selection, another folder.
      typed->setText(QStringLiteral("typed by the operator.jpg"));
      const QModelIndex album = model->index(c.folder + QStringLiteral("/album"));
      list->selectionModel()->select(album, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      ASSERT_TRUE(list->selectionModel()->hasSelection());
      if (!c.navigateTo.isEmpty()) dialog->setDirectory(c.navigateTo);
      resting.emplace(dialog);
      dialog->reject();
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->paths, c.choose.isEmpty() ? QStringList{} : QStringList{c.choose});
    EXPECT_TRUE(resting->waitUntilRested()) << "the dialog is kept, and free again";
  }
  AppLocale::setEnglish(false);
}

// A start folder that is not a folder the dialog can show gives way to the
// Pictures folder, or the home folder when there is none.
TEST(FileDialogs, AStartFolderThatIsNoFolderGivesWayToThePicturesFolder) {
  struct Case {
    const char* what;
    bool picturesFolder;
    QString wanted;  // below the home
    QString opensAt;
  };
  const Case cases[] = {
      {"a folder", true, QStringLiteral("photos"), QStringLiteral("photos")},
      {"a folder written untidily", true, QStringLiteral("photos/../photos/"), QStringLiteral("photos")},
      {"a folder that is gone", true, QStringLiteral("gone"), QStringLiteral("Pictures")},
      {"a file", true, QStringLiteral("photos/a.jpg"), QStringLiteral("Pictures")},
      {"a folder that is gone, and no Pictures folder", false, QStringLiteral("gone"), QString()},
  };
  QWidget window;
  window.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnHome home(c.picturesFolder);
    home.folder(QStringLiteral("photos"), {QStringLiteral("a.jpg")});
    QtFileDialogs dialogs;
    std::optional<FileDialogAnswer> answer;
    const QString wanted = home.home() + '/' + c.wanted;
    auto started = answerInto(answer, dialogs.openFiles(&window, {QStringLiteral("Photos"), wanted, {}, true}));
    ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
    EXPECT_EQ(shownFileDialog()->directory().absolutePath(), QDir::cleanPath(home.home() + '/' + c.opensAt));
    shownFileDialog()->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
  }
}

// Two quick Escapes close a dialog twice before the event loop turns: the ask
// answers once, and the kept dialog shows the next ask.
TEST(FileDialogs, ADialogClosedTwiceInARowAnswersOnce) {
  OwnHome home;
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QString folder = home.pictures();
  const std::function<QCoro::Task<FileDialogAnswer>()> asks[] = {
      [&] { return dialogs.openFiles(&window, {QStringLiteral("Photos"), folder, {}, true}); },
      [&] { return dialogs.saveFile(&window, {QStringLiteral("Save"), folder, QStringLiteral("a.png"), {}, {}}); },
      [&] { return dialogs.pickFolder(&window, {QStringLiteral("Folder"), folder}); },
  };
  for (const auto& ask : asks) {
    for (int use = 0; use < 2; ++use) {
      std::optional<FileDialogAnswer> answer;
      auto started = answerInto(answer, ask());
      ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
      QFileDialog* dialog = shownFileDialog();
      QTest::keyClick(dialog, Qt::Key_Escape);
      QTest::keyClick(dialog, Qt::Key_Escape);
      ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
      EXPECT_EQ(answer->status, FileDialogAnswer::Status::Cancelled);
      testutil::pump(100);  // a second answer, were there one, comes now
    }
  }
}

namespace {

// The name field and the message under it of a dialog shown.
QLineEdit* nameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
QLabel* typedNameMessage(QFileDialog* dialog) { return dialog->findChild<QLabel*>(QStringLiteral("typedNameMessage")); }
QString notFound(const QString& name) {
  return loc::tr("לא נמצא: {0}. יש לבדוק את השם שהוקלד.", loc::isolated(name));
}

QString notAFolder(const QString& name) {
  return loc::tr("{0} אינו תיקייה. יש לבחור תיקייה.", loc::isolated(name));
}

// A folder of photos and folders whose names begin alike.
struct TypedNamesFolder {
  explicit TypedNamesFolder(const OwnHome& home)
      : path(home.folder(QStringLiteral("typed"), {QStringLiteral("photo1.jpg"), QStringLiteral("photo2.jpg")})) {
    for (const char* folder : {"photos1", "photos2"}) QDir().mkpath(path + QLatin1Char('/') + QLatin1String(folder));
  }
  QString operator/(const char* name) const { return path + QLatin1Char('/') + QLatin1String(name); }
  const QString path;
};

// Shows the ask's dialog, once its folder is listed.
// Qt's gatherer answers in the order it is asked: once a folder asked after
// the dialog's own looks is listed, no answer to those is still to come. A
// late one has the model compare paths of the folder shown on the window's
// thread, which looks into it: a test that holds that folder from then on
// would catch a look the dialog made as it opened.
bool answeredSoFar(QFileSystemModel* model) {
  const QTemporaryDir marker;
  if (!marker.isValid()) return false;
  bool listed = false;
  const QMetaObject::Connection heard = QObject::connect(
      model, &QFileSystemModel::directoryLoaded, model,
      [&](const QString& path) { listed = listed || QDir::cleanPath(path) == marker.path(); });
  model->fetchMore(model->index(marker.path()));
  const bool answered = testutil::waitUntil([&] { return listed; }, testutil::kRealWorkMs);
  QObject::disconnect(heard);
  return answered;
}

// The dialog shown, `folder` listed, and every look the dialog made answered.
QFileDialog* shownAndListed(const QString& folder) {
  if (!testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs)) return nullptr;
  QFileDialog* dialog = shownFileDialog();
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!model) return nullptr;
  testutil::waitUntil([&] { return model->rowCount(model->index(folder)) > 0; }, testutil::kRealWorkMs);
  return answeredSoFar(model) ? dialog : nullptr;
}

}  // namespace

// Names typed in a local folder, as an operator chooses by name: the files or
// folder named are chosen, a folder named in a file dialog is entered, and a
// name that is not there is refused and told.
TEST(FileDialogs, ANameTypedIsChosenEnteredOrRefused) {
  OwnHome home;
  const TypedNamesFolder folder(home);
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  using Ask = std::function<QCoro::Task<FileDialogAnswer>()>;
  const Ask open = [&] { return dialogs.openFiles(parent, {QStringLiteral("Photos"), folder.path, {}, true}); };
  const Ask save = [&] {
    return dialogs.saveFile(parent, {QStringLiteral("Save"), folder.path, {}, {}, QStringLiteral("png")});
  };
  const Ask pick = [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder"), folder.path}); };
  struct Case {
    const char* what;
    const Ask& ask;
    QString typed;
    QStringList chosen;  // none: refused
    QString told;        // the message of a refusal, if any
    QString entered;     // the folder shown after a refusal, if another
  };
  const Case cases[] = {
      {"a photo", open, QStringLiteral("photo1.jpg"), {folder / "photo1.jpg"}, {}, {}},
      {"two photos", open, QStringLiteral("\"photo1.jpg\" \"photo2.jpg\""),
       {folder / "photo1.jpg", folder / "photo2.jpg"}, {}, {}},
      {"a photo by its path", open, folder / "photo2.jpg", {folder / "photo2.jpg"}, {}, {}},
      {"a photo not there", open, QStringLiteral("photo3.jpg"), {}, notFound(QStringLiteral("photo3.jpg")), {}},
      {"a folder in the upload dialog", open, QStringLiteral("photos1"), {}, {}, folder / "photos1"},
      {"a new name, its suffix added", save, QStringLiteral("collage"), {folder / "collage.png"}, {}, {}},
      {"a name longer than a folder takes", save, QString(300, QLatin1Char('n')), {}, {}, {}},
      {"a folder", pick, QStringLiteral("photos2"), {folder / "photos2"}, {}, {}},
      {"a folder not there", pick, QStringLiteral("photos3"), {}, notFound(QStringLiteral("photos3")), {}},
      {"a file in the folder picker", pick, QStringLiteral("photo1.jpg"), {}, notAFolder(QStringLiteral("photo1.jpg")), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, c.ask());
    QFileDialog* dialog = shownAndListed(folder.path);
    ASSERT_TRUE(dialog);
    QLineEdit* name = nameField(dialog);
    name->setFocus();
    QTest::keyClicks(name, c.typed);
    QTest::keyClick(name, Qt::Key_Return);
    if (!c.chosen.isEmpty()) {
      ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
      QStringList chosen = answer->paths;
      chosen.sort();
      EXPECT_EQ(chosen, c.chosen);
      continue;
    }
    if (!c.told.isEmpty()) {
      QLabel* message = typedNameMessage(dialog);
      ASSERT_TRUE(message);
      EXPECT_TRUE(testutil::waitUntil([&] { return message->isVisible(); }, testutil::kRealWorkMs));
      EXPECT_EQ(message->text(), c.told);
    } else if (!c.entered.isEmpty()) {
      EXPECT_TRUE(testutil::waitUntil([&] { return dialog->directory().absolutePath() == c.entered; },
                                      testutil::kRealWorkMs));
      EXPECT_EQ(name->text(), QString());
    } else {
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      QPushButton* ok = buttons->button(QDialogButtonBox::Save);
      EXPECT_TRUE(testutil::waitUntil([&] { return !ok->isEnabled(); }, testutil::kRealWorkMs));
      ok->click();
    }
    testutil::pump(100);  // an answer, were there one, comes now
    EXPECT_TRUE(dialog->isVisible() && !answer) << "refused";
    dialog->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
  }
}

// The completion offers the names that begin as typed; its list goes when
// Enter chooses, with the dialog, and does not come back over the window.
TEST(FileDialogs, TheCompletionOffersTheNamesTypedAndGoesWithTheDialog) {
  OwnHome home;
  const TypedNamesFolder folder(home);
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  using Ask = std::function<QCoro::Task<FileDialogAnswer>()>;
  struct Case {
    const char* what;
    Ask ask;
    int offered;  // after "photo"
    QString rest;
    QString chosen;
  };
  const Case cases[] = {
      {"photos", [&] { return dialogs.openFiles(parent, {QStringLiteral("Photos"), folder.path, {}, true}); }, 4,
       QStringLiteral("1.jpg"), folder / "photo1.jpg"},
      {"a save",
       [&] { return dialogs.saveFile(parent, {QStringLiteral("Save"), folder.path, {}, {}, QStringLiteral("jpg")}); },
       4, QStringLiteral("3"), folder / "photo3.jpg"},
      {"a folder", [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder"), folder.path}); }, 2,
       QStringLiteral("s2"), folder / "photos2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, c.ask());
    QFileDialog* dialog = shownAndListed(folder.path);
    ASSERT_TRUE(dialog);
    QLineEdit* name = nameField(dialog);
    QCompleter* completer = name->completer();
    ASSERT_TRUE(completer);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("photo"));
    EXPECT_TRUE(testutil::waitUntil([&] { return completer->popup()->isVisible(); }, testutil::kRealWorkMs));
    EXPECT_EQ(completer->completionCount(), c.offered);

    RestWatch resting(dialog);
    QTest::keyClicks(name, c.rest);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
    EXPECT_EQ(answer->paths, QStringList{c.chosen});
    ASSERT_TRUE(resting.waitUntilRested());
    testutil::pump(100);
    EXPECT_FALSE(completer->popup()->isVisible()) << "the completion's list stays over the window";
  }
}

// After a change of language, the side list names the computer in the new one.
TEST(FileDialogs, TheSideListNamesTheComputerInTheLanguageShown) {
  QtOwnTexts qtTexts;
  qtTexts.follow(false);
  if (!qtTexts.hebrewInstalled()) GTEST_SKIP() << "Qt's Hebrew texts are not installed";
  OwnHome home;
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  struct Case {
    bool english;
    QString computer;
  };
  const Case cases[] = {{false, QStringLiteral("מחשב")}, {true, QStringLiteral("Computer")},
                        {false, QStringLiteral("מחשב")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Hebrew");
    qtTexts.follow(c.english);
    testutil::pump(50);  // the change of language reaches every window
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, dialogs.pickFolder(&window, {QStringLiteral("Folder"), home.pictures()}));
    ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
    QFileDialog* dialog = shownFileDialog();
    auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    ASSERT_TRUE(places);
    EXPECT_EQ(places->model()->index(0, 0).data().toString(), c.computer);
    dialog->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
  }
}

// The type column names a folder in the language shown: Qt's Hebrew texts
// have no word for it. A file's date is shown whole, not cut in its middle,
// and every column within the pane.
TEST(FileDialogs, TheColumnsNameAFolderInTheLanguageShownAndShowADateWhole) {
  QtOwnTexts qtTexts;
  // The font the chooser process sets, wider than the tests' own.
  const auto putBack = qScopeGuard([font = QApplication::font()] { QApplication::setFont(font); });
  QApplication::setFont(AppTheme::lightTheme().defaultFont());
  OwnHome home;
  const QString folder = home.folder(QStringLiteral("album"), {QStringLiteral("a.jpg")});
  home.folder(QStringLiteral("album/june"));
  QWidget window;
  window.show();
  struct Case {
    bool english;
    QString folderKind;
  };
  for (const Case& c : {Case{false, QStringLiteral("תיקייה")}, Case{true, QStringLiteral("Folder")}}) {
    SCOPED_TRACE(c.english ? "English" : "Hebrew");
    AppLocale::setEnglish(c.english);
    qtTexts.follow(c.english);
    // A dialog made in the language, as the chooser process makes its one.
    QtFileDialogs dialogs;
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, dialogs.openFiles(&window, {QStringLiteral("Photos"), folder, {}, false}));
    QFileDialog* dialog = shownAndListed(folder);
    ASSERT_TRUE(dialog);
    auto* model = dialog->findChild<QFileSystemModel*>();
    const QModelIndex june = model->index(folder + QStringLiteral("/june"));
    const QModelIndex kind = june.siblingAtColumn(2);
    EXPECT_TRUE(testutil::waitUntil([&] { return !kind.data().toString().isEmpty(); }));
    EXPECT_EQ(kind.data().toString(), c.folderKind);
    const QModelIndex date = model->index(folder + QStringLiteral("/a.jpg")).siblingAtColumn(3);
    EXPECT_TRUE(testutil::waitUntil([&] { return !date.data().toString().isEmpty(); }));
    auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(details);
    EXPECT_LT(details->fontMetrics().horizontalAdvance(date.data().toString()) + 12, details->header()->sectionSize(3));
    EXPECT_LE(details->header()->length(), details->viewport()->width());  // and no column under the edge
    dialog->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
  }
  AppLocale::setEnglish(false);
}

// --- a share that stopped answering -----------------------------------------------

// A share whose every look waits (its name is what the held looks go by), a
// local folder of links into it, and a plain local folder.
struct HeldShareFolders {
  QTemporaryDir dir;
  QString share = dir.filePath(QStringLiteral("held_share"));
  QString links = dir.filePath(QStringLiteral("links"));
  QString local = dir.filePath(QStringLiteral("local"));

  HeldShareFolders() {
    for (const QString& folder : {share, links, local + QStringLiteral("/album")}) QDir().mkpath(folder);
    for (int i = 1; i <= 3; ++i) {
      const QString photo = share + QStringLiteral("/%1.jpg").arg(i);
      QFile file(photo);
      if (file.open(QIODevice::WriteOnly)) file.write("photo");
      QFile::link(photo, links + QStringLiteral("/held_share_%1.jpg").arg(i));
    }
  }
};

// The real Qt dialogs, opened at a folder on a share that stopped answering
// or over links into it, and closed after listing it: the window's thread
// answers meanwhile and never looks into the share, and the next dialog of
// the kind lists its own folder while the last one still waits. The suite
// runs this once more under a display server.
TEST(FileDialogsOnAHeldShare, TheWindowAnswersWhileADialogListsTheShareAndWhenItCloses) {
  OwnHome home;
  HeldShareFolders folders;
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  using Ask = std::function<QCoro::Task<FileDialogAnswer>(const QString& folder)>;
  const Ask open = [&](const QString& folder) {
    return dialogs.openFiles(parent, {QStringLiteral("Photos"), folder, {}, true});
  };
  const Ask save = [&](const QString& folder) {
    return dialogs.saveFile(parent,
                            {QStringLiteral("Save"), folder, QStringLiteral("collage.png"), {}, QStringLiteral("png")});
  };
  const Ask pick = [&](const QString& folder) {
    return dialogs.pickFolder(parent, {QStringLiteral("Folder"), folder});
  };
  // A name suggested on the share, in a folder of its that still answers.
  const Ask saveOnTheShare = [&](const QString& folder) {
    return dialogs.saveFile(parent, {QStringLiteral("Save"), folder, QStringLiteral("held_share_collage.png"), {},
                                     QStringLiteral("png")});
  };
  struct Case {
    const char* what;
    const Ask& ask;
    QString folder;
    QString opensAt;
    bool listsTheShare;
    const char* held = "held_share";  // the paths that give no answer
  };
  const Case cases[] = {
      {"the upload dialog asked for the share's folder", open, folders.share, home.pictures(), false},
      {"an open dialog over links into the share", open, folders.links, folders.links, true},
      {"a save dialog over them", save, folders.links, folders.links, true},
      {"a folder picker over them", pick, folders.links, folders.links, true},
      {"a save whose suggested name does not answer", saveOnTheShare, folders.local, home.pictures(), false,
       "local/held_share_collage"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TimedFileHold held(c.held);
    testutil::WindowThreadStats windowLooks(c.held);

    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, c.ask(c.folder));
    ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
    QFileDialog* dialog = shownFileDialog();
    EXPECT_EQ(dialog->directory().absolutePath(), c.opensAt);
    if (c.listsTheShare) {
      testutil::waitUntil([&] { return held.waiting() > 0 || held.expired(); }, testutil::kRealWorkMs);
      ASSERT_GT(held.waiting(), 0) << "the dialog's listing reached the share";
    }
    dialog->reject();
    bool nextEvent = false;
    QTimer::singleShot(0, [&] { nextEvent = true; });
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value() && nextEvent; }, testutil::kRealWorkMs));
    EXPECT_FALSE(held.expired()) << "the window waited for the share";

    if (c.listsTheShare) {
      // The next dialog of the kind lists its folder while the last one waits.
      std::optional<FileDialogAnswer> next;
      auto startedAgain = answerInto(next, c.ask(folders.local));
      ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
      QFileDialog* again = shownFileDialog();
      auto* model = again->findChild<QFileSystemModel*>();
      ASSERT_TRUE(model);
      EXPECT_TRUE(testutil::waitUntil([&] { return model->rowCount(model->index(folders.local)) > 0; },
                                      testutil::kRealWorkMs))
          << "the local folder is listed";
      EXPECT_TRUE(again->isVisible() && !next) << "the dialog waits for the operator";
      again->reject();
      ASSERT_TRUE(testutil::waitUntil([&] { return next.has_value(); }, testutil::kRealWorkMs));
      EXPECT_FALSE(held.expired()) << "the window waited for the share";
    }
    windowLooks.stop();
    EXPECT_EQ(windowLooks.count(), 0) << "the window's thread looked into the share";
  }
}

// A share whose folder still answers while its files do not: the names the
// operator chose there last time are not asked again on the window's thread
// when the kept dialog opens there again.
TEST(FileDialogsOnAHeldShare, TheNamesChosenLastAreNotAskedWhenTheDialogOpensAgain) {
  OwnHome home;
  const QString share =
      home.folder(QStringLiteral("share"), {QStringLiteral("held_1.jpg"), QStringLiteral("held_2.jpg")});
  QDir().mkpath(share + QStringLiteral("/held_album"));
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  struct Case {
    const char* what;
    std::function<QCoro::Task<FileDialogAnswer>()> ask;
    QString typed;  // what the operator chose, by name
  };
  const Case cases[] = {
      {"photos", [&] { return dialogs.openFiles(parent, {QStringLiteral("Photos"), share, {}, true}); },
       QStringLiteral("\"held_1.jpg\" \"held_2.jpg\"")},
      {"a save", [&] { return dialogs.saveFile(parent, {QStringLiteral("Save"), share, {}, {}, {}}); },
       QStringLiteral("held_new.png")},
      {"a folder", [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder"), share}); },
       QStringLiteral("held_album")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileDialogAnswer> chosen;
    auto started = answerInto(chosen, c.ask());
    QFileDialog* dialog = shownAndListed(share);
    ASSERT_TRUE(dialog);
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.typed);
    RestWatch resting(dialog);
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(testutil::waitUntil([&] { return chosen.has_value(); }, testutil::kRealWorkMs));
    ASSERT_TRUE(chosen->chosen());
    ASSERT_TRUE(resting.waitUntilRested());

    testutil::TimedFileHold held("held_");
    testutil::WindowThreadStats windowLooks("held_");
    std::optional<FileDialogAnswer> again;
    auto startedAgain = answerInto(again, c.ask());
    ASSERT_TRUE(testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs));
    EXPECT_EQ(shownFileDialog(), dialog) << "the kept dialog is shown again";
    shownFileDialog()->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return again.has_value(); }, testutil::kRealWorkMs));
    windowLooks.stop();
    EXPECT_FALSE(held.expired()) << "the window waited for the share";
    EXPECT_EQ(windowLooks.count(), 0) << "the window's thread looked into the share";
  }
}

// In a process of its own, whose Qt settings are the test's: asks an open
// dialog at a local folder while the share is held; 0 when the window's thread
// neither waited for the share nor looked into it.
const testutil::ChildTask kSavedPlaces("file-dialog-saved-places", [](const testutil::ChildArgs& args) {
  const QString local = QString::fromStdString(args.at(0));
  testutil::TimedFileHold held("held_share");
  testutil::WindowThreadStats windowLooks("held_share");
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  std::optional<FileDialogAnswer> answer;
  auto started = answerInto(answer, dialogs.openFiles(&window, {QStringLiteral("Photos"), local, {}, true}));
  if (!testutil::waitUntil([] { return shownFileDialog() != nullptr; }, testutil::kRealWorkMs)) return 2;
  shownFileDialog()->reject();
  if (!testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs)) return 3;
  windowLooks.stop();
  return held.expired() || windowLooks.count() > 0 ? 1 : 0;
});

// Qt's file dialogs restore, as they are made, the places any Qt program of
// the user saved (the last folder, the side bar's places): one on a share that
// stopped answering is not asked on the window's thread.
TEST(FileDialogsOnAHeldShare, PlacesSavedByQtProgramsOnTheShareAreNotAsked) {
  OwnHome home;
  HeldShareFolders folders;
  QFile saved(home.config() + QStringLiteral("/QtProject.conf"));
  ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
  const QByteArray share = QUrl::fromLocalFile(folders.share).toEncoded();
  saved.write("[FileDialog]\nlastVisited=" + share + "\nhistory=" + share + "\nshortcuts=file:, " + share + "\n");
  saved.close();
  EXPECT_EQ(testutil::runChild("file-dialog-saved-places", {folders.local.toStdString()}), 0);
}

// A name typed in a folder that stopped answering after the dialog listed it,
// and Open: the window's thread asks the folder nothing, and the dialog says
// that the folder does not answer instead of waiting for it.
TEST(FileDialogsOnAHeldShare, ANameTypedInAFolderThatStoppedAnsweringIsToldNotWaitedFor) {
  OwnHome home;
  const QString share =
      home.folder(QStringLiteral("held_share"), {QStringLiteral("1.jpg"), QStringLiteral("2.jpg")});
  QDir().mkpath(share + QStringLiteral("/album"));
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  struct Case {
    const char* what;
    std::function<QCoro::Task<FileDialogAnswer>()> ask;
    QString typed;
  };
  const Case cases[] = {
      {"a photo's path", [&] { return dialogs.openFiles(parent, {QStringLiteral("Photos"), share, {}, true}); },
       share + QStringLiteral("/3.jpg")},
      {"a photo's name", [&] { return dialogs.openFiles(parent, {QStringLiteral("Photos"), share, {}, false}); },
       QStringLiteral("1.jpg")},
      {"a save", [&] { return dialogs.saveFile(parent, {QStringLiteral("Save"), share, {}, {}, {}}); },
       QStringLiteral("collage.png")},
      {"a folder", [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder"), share}); },
       QStringLiteral("album")},
  };
  const QString told = loc::tr("התיקייה {0} אינה עונה כעת. אפשר לנסות שוב בעוד רגע או לבחור תיקייה אחרת.",
                               loc::isolatedPath(share));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, c.ask());
    QFileDialog* dialog = shownAndListed(share);
    ASSERT_TRUE(dialog);
    QLineEdit* name = nameField(dialog);
    {
      testutil::TimedFileHold held("held_share");
      testutil::WindowThreadStats windowLooks("held_share");
      name->setFocus();
      QTest::keyClicks(name, c.typed);
      QTest::keyClick(name, Qt::Key_Return);
      QLabel* message = typedNameMessage(dialog);
      EXPECT_TRUE(message && testutil::waitUntil([&] { return message->isVisible(); }, testutil::kRealWorkMs));
      if (message) {
        EXPECT_EQ(message->text(), told);
      }
      EXPECT_TRUE(dialog->isVisible() && !answer) << "nothing chosen";
      windowLooks.stop();
      EXPECT_FALSE(held.expired()) << "the window waited for the share";
      EXPECT_EQ(windowLooks.count(), 0) << "the window's thread looked into the share";
    }
    dialog->reject();
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
  }
}

// A full path typed while the dialog shows a folder that stopped answering
// names a place elsewhere: it is chosen, and nothing waits on the folder shown.
TEST(FileDialogsOnAHeldShare, AFullPathTypedElsewhereIsChosen) {
  OwnHome home;
  const QString share = home.folder(QStringLiteral("held_share"), {QStringLiteral("1.jpg")});
  QDir().mkpath(share + QStringLiteral("/album"));  // the folder dialog lists folders only
  const QString local = home.folder(QStringLiteral("local"), {QStringLiteral("5.jpg")});
  QWidget window;
  window.show();
  QtFileDialogs dialogs;
  const QPointer<QWidget> parent(&window);
  struct Case {
    const char* what;
    std::function<QCoro::Task<FileDialogAnswer>()> ask;
    QString typed;
  };
  const Case cases[] = {
      {"a photo", [&] { return dialogs.openFiles(parent, {QStringLiteral("Photos"), share, {}, true}); },
       local + QStringLiteral("/5.jpg")},
      {"a folder", [&] { return dialogs.pickFolder(parent, {QStringLiteral("Folder"), share}); }, local},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<FileDialogAnswer> answer;
    auto started = answerInto(answer, c.ask());
    QFileDialog* dialog = shownAndListed(share);
    ASSERT_TRUE(dialog);
    testutil::TimedFileHold held("held_share");
    testutil::WindowThreadStats windowLooks("held_share");
    QLineEdit* name = nameField(dialog);
    name->setFocus();
    QTest::keyClicks(name, c.typed);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }, testutil::kRealWorkMs));
    EXPECT_EQ(answer->paths, QStringList{c.typed});
    windowLooks.stop();
    EXPECT_EQ(windowLooks.count(), 0) << "the window's thread looked into the share";
    EXPECT_FALSE(held.expired());
  }
}
