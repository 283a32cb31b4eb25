/*
 * Serves three channel methods by starting desktop commands: one opens pictures with xdg-open, two
 * queue files with lp. The handlers check the argument shape, work through the paths in order and
 * answer once at the end or at the error that stops them. Opening and printing to a named printer
 * stop at the first failure, while printing to the default printer goes on and fails only if
 * nothing was queued. Waiting for lp blocks the calling thread, so these belong on a worker.
 */
#include "host/shell_printing.h"

#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <iostream>

#include "host/print_arguments.h"

namespace host {
namespace {

// lp only queues the file; a server that does not answer in this time fails the request.
constexpr int kLpTimeoutMs = 60000;

// Absolute, so a name that starts with "-" can never read as an option.
QString absolutePath(const std::string& path) { return QFileInfo(QString::fromStdString(path)).absoluteFilePath(); }

// Only an existing file whose content is a picture is handed to the desktop:
// opening anything else could start a program.
bool isPictureFile(const std::string& path) {
  if (path.empty()) return false;
  const QFileInfo info(QString::fromStdString(path));
  // A picture in a format that Qt has no reader for is refused too.
  return info.isFile() && !QImageReader::imageFormat(info.absoluteFilePath()).isEmpty();
}

bool openWithDefaultApplication(const std::string& path) {
  // True means that xdg-open was started, not that a viewer showed the picture.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {absolutePath(path)});
}

// The exit code of `lp` for one file (started without a shell, the path one argument), or -1.
int printWithLp(const std::string& path, const std::string& printer) {
  QStringList args;
  if (!printer.empty()) args << QStringLiteral("-d") << QString::fromStdString(printer);
  // Printer "P1" and file "/a/b.png" give `lp -d P1 -- /a/b.png`; without a printer, -d is left
  // out and lp picks its default.
  args << QStringLiteral("--") << absolutePath(path);
  QProcess lp;
  lp.setProcessChannelMode(QProcess::MergedChannels);
  lp.start(QStringLiteral("lp"), args);
  // A missing lp fails the first wait; the time limit covers only the second.
  if (!lp.waitForStarted() || !lp.waitForFinished(kLpTimeoutMs)) {
    lp.kill();
    // Collects the killed process, so that the QProcess is not destroyed while it still runs.
    lp.waitForFinished();
    return -1;
  }
  const QByteArray said = lp.readAll().trimmed();
  if (!said.isEmpty()) std::cerr << "INFO: lp: " << said.toStdString() << std::endl;
  // After a crash the exit code means nothing, so it counts as -1.
  return lp.exitStatus() == QProcess::NormalExit ? lp.exitCode() : -1;
}

}  // namespace

void handleOpenImages(HostContext&, const engine::Value& args, std::unique_ptr<engine::MethodResult> result) {
  const auto* list = args.getIf<engine::ValueList>();
  if (!list) {
    result->error("INVALID_ARGUMENTS", std::string("Expected array of strings"));
    return;
  }
  // Each path is checked just before it is opened, so pictures ahead of a bad one are already open
  // when the error is sent.
  for (const auto& item : *list) {
    const auto* path = item.getIf<std::string>();
    if (!path) {
      result->error("INVALID_ARGUMENTS", std::string("Expected string path"));
      return;
    }
    if (!isPictureFile(*path)) {
      result->error("FILE_NOT_FOUND", "Image file not found: " + *path);
      return;
    }
    if (!openWithDefaultApplication(*path)) {
      result->error("SHELL_EXECUTE_FAILED", std::string("Failed to open image with default application"));
      return;
    }
  }
  result->success(true);
}

void handlePrintToPrinter(HostContext&, const engine::Value& args, std::unique_ptr<engine::MethodResult> result) {
  if (!args.is<engine::ValueMap>()) {
    result->error("INVALID_ARGUMENTS", std::string("Expected map of arguments"));
    return;
  }
  const engine::Value* paths = args.find("imagePaths");
  const engine::Value* printer = args.find("printerName");
  if (!paths || !paths->is<engine::ValueList>() || !printer || !printer->is<std::string>()) {
    result->error("INVALID_ARGUMENTS", std::string("Missing required arguments"));
    return;
  }
  int copies = 1;
  // A missing count, or one that is not a 32-bit integer, leaves one copy.
  if (const engine::Value* c = args.find("copies"); c && c->is<int32_t>()) copies = *c->getIf<int32_t>();
  for (const auto& item : *paths->getIf<engine::ValueList>()) {
    const auto* path = item.getIf<std::string>();
    if (!path) continue;
    // Each copy is its own lp run: two files with three copies make six jobs, the first file's
    // three before the second's. If the fourth run fails, the first three jobs stay queued.
    for (int i = 0; i < copies; ++i) {
      if (printWithLp(*path, *printer->getIf<std::string>()) != 0) {
        result->error("PRINT_FAILED", "Failed to print image: " + *path);
        return;
      }
    }
  }
  result->success(true);
}

void handlePrintImagesToPrinter(HostContext&, const engine::Value& args,
                                std::unique_ptr<engine::MethodResult> result) {
  const engine::ValueList* paths = requireImagePaths(args, *result);
  if (!paths) return;
  int handed = 0;
  for (const auto& item : *paths) {
    const auto* path = item.getIf<std::string>();
    if (!path) continue;
    // The empty printer name sends the file to lp's default printer.
    const int code = printWithLp(*path, {});
    if (code != 0) {
      std::cerr << "DEBUG: ShellExecute print failed for file, error=" << code << std::endl;
      continue;
    }
    ++handed;
  }
  // With three files and one failure, two were handed over and the call succeeds; an empty list
  // ends here as an error.
  if (handed == 0) {
    result->error("PRINT_FAILED", std::string("Failed to print any images"));
    return;
  }
  result->success();
}

}  // namespace host
