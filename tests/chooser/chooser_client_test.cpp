// The program's side of the chooser, against a stand-in chooser (a small
// script) that answers, cancels, crashes or stops answering; and the check
// that no other file dialog is left in the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <optional>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/shared/chooser_file_dialogs.h"
#include "app/shared/chooser_overlay.h"
#include "app/shared/chooser_request.h"
#include "app/shared/message_bar.h"
#include "tests/support/test_util.h"

namespace {

// A stand-in chooser: keeps the request and its process id, then plays the
// part named in the file "part" beside it.
constexpr const char* kStandIn = R"sh(#!/bin/sh
here=$(dirname "$0")
cat > "$here/request.json"
echo $$ > "$here/pid"
case "$(cat "$here/part")" in
  answer)
    printf '{"report":"beat","folder":"/photos"}\n'
    printf '{"report":"chosen","folder":"/photos/june","paths":["/photos/june/a.jpg","/photos/june/b.jpg"]}\n' ;;
  cancel)
    printf '{"report":"beat","folder":"/photos/june"}\n{"report":"cancelled","folder":"/photos/july"}\n' ;;
  crash)
    printf '{"report":"beat","folder":"/photos/august"}\n'
    kill -SEGV $$ ;;
  silent)
    printf '{"report":"beat","folder":"/share/held"}\n'
    exec sleep 600 ;;
esac
)sh";

bool gone(int pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString barText(QWidget* window) {
  MessageBar* bar = MessageBar::current(window);
  return bar ? bar->text() : QString();
}

TEST(ChooserClient, AnswersCancelsOnACrashAndTellsAndEndsAChooserThatStopsAnswering) {
  QTemporaryDir dir;
  const QString program = dir.filePath(QStringLiteral("chooser.sh"));
  {
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(kStandIn);
  }
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QWidget window;
  window.resize(800, 600);
  auto* underneath = new QPushButton(QStringLiteral("underneath"), &window);
  underneath->setGeometry(20, 20, 200, 40);
  int pressed = 0;
  QObject::connect(underneath, &QPushButton::clicked, [&] { ++pressed; });
  window.show();
  // The window's thread turns throughout: a timer of its own keeps ticking.
  int ticks = 0;
  QTimer ticking;
  QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
  ticking.start(10);

  struct Case {
    const char* part;
    const char* sentFolder;  // where the ask starts: where the last chooser ended
    FileDialogAnswer::Status status;
    QStringList paths;
    const char* bar;  // the message the window shows after, if any
  };
  const Case cases[] = {
      {"answer", "", FileDialogAnswer::Status::Chosen, {"/photos/june/a.jpg", "/photos/june/b.jpg"}, nullptr},
      {"cancel", "/photos/june", FileDialogAnswer::Status::Cancelled, {}, nullptr},
      {"crash", "/photos/july", FileDialogAnswer::Status::Cancelled, {},
       "חלון בחירת הקבצים נסגר במפתיע. לא נבחר דבר, ואפשר לפתוח אותו שוב."},
      {"silent", "/photos/august", FileDialogAnswer::Status::Cancelled, {}, nullptr},
  };
  ChooserFileDialogs dialogs(program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    {
      QFile part(dir.filePath(QStringLiteral("part")));
      ASSERT_TRUE(part.open(QIODevice::WriteOnly));
      part.write(c.part);
    }
    QFile::remove(dir.filePath(QStringLiteral("pid")));
    std::optional<FileDialogAnswer> answer;
    auto asking = [&]() -> QCoro::Task<void> {
      OpenFilesRequest request{QStringLiteral("בחר תמונות"), {}, {QStringLiteral("Pictures (*.jpg)")}, true};
      QCoro::Task<FileDialogAnswer> opening = dialogs.openFiles(QPointer<QWidget>(underneath), request);
      answer = co_await std::move(opening);
    };
    QCoro::Task<void> started = asking();
    const int ticksBefore = ticks;

    if (std::string(c.part) == "silent") {
      auto* overlay = window.findChild<ChooserOverlay*>();
      ASSERT_NE(overlay, nullptr);
      const QString held = loc::isolatedPath(QStringLiteral("/share/held"));
      ASSERT_TRUE(testutil::waitUntil([&] { return overlay->messageText().contains(held); }));
      EXPECT_EQ(overlay->messageText(), loc::tr("התיקייה {0} אינה עונה כעת. אפשר לחכות או לבטל את הבחירה.", held));
      EXPECT_GT(ticks, ticksBefore);
      // The window takes no input meanwhile, as under a modal dialog.
      QTest::mouseClick(underneath, Qt::LeftButton);
      EXPECT_EQ(pressed, 0);
      EXPECT_FALSE(answer.has_value());
      overlay->cancelButton()->click();
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->paths, c.paths);
    const std::optional<ChooserRequest> sent =
        ChooserRequest::fromJson(readAll(dir.filePath(QStringLiteral("request.json"))).toUtf8());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, ChooserRequest::Kind::OpenFiles);
    EXPECT_EQ(sent->title, QStringLiteral("בחר תמונות"));
    EXPECT_EQ(sent->nameFilters, QStringList{QStringLiteral("Pictures (*.jpg)")});
    EXPECT_TRUE(sent->multiple);
    EXPECT_EQ(sent->startFolder, QString::fromLatin1(c.sentFolder));
    EXPECT_EQ(sent->window, window.winId());
    // Where the window is, for the chooser to open below the overlay's card.
    EXPECT_EQ(sent->area, QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    // The chooser has ended, and nothing of it is left over the window.
    const int pid = readAll(dir.filePath(QStringLiteral("pid"))).toInt();
    EXPECT_TRUE(testutil::waitUntil([&] { return gone(pid); })) << pid;
    EXPECT_TRUE(testutil::waitUntil([&] {
      const ChooserOverlay* left = window.findChild<ChooserOverlay*>();
      return !left || !left->isVisible();
    }));
    if (c.bar) {
      EXPECT_EQ(barText(&window), loc::tr(c.bar));
    }
    QTest::mouseClick(underneath, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    pressed = 0;
  }
}

TEST(ChooserClient, AChooserThatDoesNotStartIsUnavailableAndSaid) {
  QWidget window;
  window.resize(400, 300);
  window.show();
  ChooserFileDialogs dialogs(QStringLiteral("/nonexistent/stickora-chooser"));
  std::optional<FileDialogAnswer> answer;
  auto asking = [&]() -> QCoro::Task<void> {
    QCoro::Task<FileDialogAnswer> picking = dialogs.pickFolder(QPointer<QWidget>(&window), {QStringLiteral("x"), {}});
    answer = co_await std::move(picking);
  };
  QCoro::Task<void> started = asking();
  ASSERT_TRUE(testutil::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->status, FileDialogAnswer::Status::Unavailable);
  EXPECT_EQ(barText(&window), loc::tr("לא ניתן לפתוח את חלון בחירת הקבצים."));
}

// Every open and save goes through the chooser: no source of the program
// outside it shows Qt's file dialog.
TEST(ChooserClient, IsTheOnlyFileDialogOfTheProgram) {
  QStringList users;
  for (const char* folder : {"app", "host"}) {
    const QString root = QString::fromStdString((testutil::sourceDir() / folder).string());
    QDirIterator it(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile source(it.next());
      ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << source.fileName().toStdString();
      if (source.readAll().contains("QFileDialog")) users << source.fileName();
    }
  }
  EXPECT_TRUE(users.isEmpty()) << users.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
