// The host program: opens the main window with the application library inside
// and serves the native channels until the window closes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QPainter>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <iostream>
#include <sys/stat.h>

#include "base/crash_stack.h"
#include "base/heap_policy.h"
#include "host/host_window.h"
#include "host/leftover_files.h"
#include "host/profile_lock_prompt.h"
#include "host/display_check.h"
#include "host/shutdown.h"
#include "host/single_instance.h"

namespace {

QIcon appIcon() {
  QSvgRenderer svg(QStringLiteral(":/stickora/stickora.svg"));
  QIcon icon;
  for (int size : {256, 128, 96, 64, 48, 32, 16}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Arguments that are not valid UTF-8 arrive as empty texts, keeping positions.
std::vector<std::string> utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(argv[i]));
    args.push_back(decoder.hasError() ? std::string() : text.toStdString());
  }
  return args;
}

// The running copy's window comes to the front, out of the task bar if need
// be. One that is still starting appears on its own.
void bringForward(QWidget* window) {
  if (!window->isVisible()) return;
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->raise();
  window->activateWindow();
  std::cerr << "INFO: another start brought the window forward" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  // What the program writes holds customer photos and folder names: settings,
  // caches, page files (tilepress inherits this), Qt's own file-dialog state.
  // All of it stays private to the user whatever umask the session sets.
  ::umask(077);
  base::writeStackOnCrash();
  base::shareFewHeaps();
  // Qt ends a start without its display by abort, as a crash would.
  if (const auto problem = host::displayProblem(argc, argv)) {
    std::cerr << "FATAL: " << *problem << std::endl;
    return 1;
  }
  QApplication app(argc, argv);
  host::endDisplayCheck();
  QApplication::setApplicationName(QStringLiteral("Stickora"));
  QApplication::setApplicationVersion(QStringLiteral("2.6.0"));
  QApplication::setWindowIcon(appIcon());
  // Large photos are normal here; Qt's default limit stops at about 32 megapixels.
  QImageReader::setAllocationLimit(1024);

  // Before anything reads or writes the profile: another copy on it would
  // overwrite what this one stores, and the other way round.
  const QString profileFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  host::SingleInstance instance(profileFolder);
  if (const auto code = host::settleProfileLock(instance, profileFolder)) return *code;
  // What runs killed in the middle of a write or a page preparation left;
  // never what another copy running beside this one is still writing.
  const int removed = host::removeLeftoversOfEndedRuns(QFile::encodeName(profileFolder).toStdString());
  if (removed > 0) std::cerr << "INFO: " << removed << " files left by earlier runs removed" << std::endl;

  const base::HeapTrimmer heapTrimmer;

  engine::Project project;
  project.dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
  project.arguments = utf8Arguments(argc, argv);

  host::HostWindow window(project);
  if (!window.create(QStringLiteral("Stickora"), QPoint(10, 10), QSize(1280, 720))) {
    std::cerr << "FATAL: cannot create the main window: " << window.errorString().toStdString() << std::endl;
    return 1;
  }
  host::closeOnTerminateSignals(&window);
  QObject::connect(&instance, &host::SingleInstance::raiseRequested, &window, [&window] { bringForward(&window); });
  return host::runUntilClosed(&instance);
}
