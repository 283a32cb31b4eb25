/*
 * Gives the page-grid tests their input files, their requests and a channel pair to send them
 * through. Pictures and scripts are written into a workspace folder, and a request built on it can
 * go straight to the compositor or be turned into channel arguments. Finished pages are read back
 * pixel by pixel and compared within a tolerance. Jobs and helper processes run on their own, so
 * the helpers that follow them poll until a state is reached or time runs out.
 */
#include "tests/host_grid/grid_fixture.h"

#include <QImageReader>
#include <QPainter>
#include <QThread>
#include <fstream>

namespace gridtest {

std::string Workspace::photo(const std::string& name, int w, int h, QColor colour) const {
  return halves(name, w, h, colour, colour);
}

// The right colour fills everything and the left one is painted over the first w / 2 columns, so
// with a width of 5 the left gets 2 and the right 3. Quality 100 keeps JPEG colours close to the
// ones asked for.
std::string Workspace::halves(const std::string& name, int w, int h, QColor left, QColor right) const {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(right);
  // The painter is a temporary that ends with this statement, so drawing is finished before the
  // image is saved.
  QPainter(&image).fillRect(0, 0, w / 2, h, left);
  const std::string file = path(name).string();
  image.save(QString::fromStdString(file), nullptr, 100);
  return file;
}

fs::path Workspace::script(const std::string& name, const std::string& body) const {
  const fs::path file = path(name);
  // The stream is a temporary too, so the script is complete and closed before anyone can start
  // it.
  std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(file, fs::perms::owner_all);
  return file;
}

std::vector<fs::path> Workspace::workFiles(const std::string& prefix) const {
  std::vector<fs::path> found;
  std::error_code ec;
  // With the error code, a work folder that does not exist gives an empty result instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(work, ec)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// The file may not exist yet or may still be empty, so each try opens it afresh until it holds a
// positive number. A file that never appears gives 0.
pid_t waitForPid(const fs::path& file) {
  pid_t pid = 0;
  testutil::waitUntil([&] {
    std::ifstream in(file);
    return static_cast<bool>(in >> pid) && pid > 0;
  });
  return pid;
}

bool processAlive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state follows the command name in parentheses.
  const auto close = line.rfind(')');
  // The last parenthesis is used because a command name may contain some itself. In "42 (sh) S" it
  // is at index 6 and the state at 8. Z is a process that has ended but is not yet reaped, which
  // counts as dead.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

host::GridRequest request(const Workspace& ws, const std::vector<std::string>& photos, int pages, int rows,
                          int columns, int pageWidth, int pageHeight) {
  host::GridRequest r;
  r.imagePaths = photos;
  for (int p = 0; p < pages; ++p) r.outputPaths.push_back(ws.path("page_" + std::to_string(p) + ".jpg").string());
  r.rows = rows;
  r.columns = columns;
  r.pageWidth = pageWidth;
  r.pageHeight = pageHeight;
  // Without margins the cells divide the whole page: 200 x 200 with 2 rows and 2 columns gives
  // cells of 100 x 100.
  r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = 0;
  return r;
}

// Image effects and the magnet aspect ratio are not passed on, so a request that sets them loses
// them on this route.
engine::ValueMap channelArguments(const host::GridRequest& r) {
  auto texts = [](const std::vector<std::string>& list) {
    engine::ValueList out(list.begin(), list.end());
    return engine::Value(std::move(out));
  };
  return engine::ValueMap{
      {"imagePaths", texts(r.imagePaths)},       {"outputPaths", texts(r.outputPaths)},
      {"framePaths", texts(r.framePaths)},       {"rows", r.rows},
      {"columns", r.columns},                    {"pageWidth", r.pageWidth},
      {"pageHeight", r.pageHeight},              {"marginLeft", r.marginLeft},
      {"marginRight", r.marginRight},            {"marginTop", r.marginTop},
      {"marginBottom", r.marginBottom},          {"jpegQuality", r.jpegQuality},
      {"showCutGrid", r.showCutGrid},            {"cutGridWidthMm", r.cutGridWidthMm},
      {"cutGridColor", r.cutGridColor},          {"dpi", r.dpi},
  };
}

QColor pixelOf(const std::string& path, int x, int y) {
  QImageReader reader(QString::fromStdString(path));
  // Pixels are read as stored, so an orientation tag in the file cannot move the point being
  // checked.
  reader.setAutoTransform(false);
  const QImage image = reader.read();
  if (image.isNull() || !image.rect().contains(x, y)) return {};
  return image.pixelColor(x, y);
}

// An invalid colour has zero in each channel, so without the validity checks an unreadable page
// would pass as black. Alpha is not compared.
bool near(QColor a, QColor b, int tolerance) {
  return a.isValid() && b.isValid() && std::abs(a.red() - b.red()) <= tolerance &&
         std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance;
}

QSize sizeOf(const std::string& path) { return QImageReader(QString::fromStdString(path)).size(); }

host::GridJobTable::Options GridChannel::defaultOptions(fs::path compositor) {
  host::GridJobTable::Options options;
  options.runner.compositor = std::move(compositor);
  return options;
}

// The order matters: the context takes plain pointers to the settings and the job table, so both
// must exist and be filled in before the host end is set up with it.
GridChannel::GridChannel(host::GridJobTable::Options options)
    : jobs(std::make_unique<host::GridJobTable>(std::move(options))) {
  ctx.settings = &settings;
  ctx.gridJobs = jobs.get();
  hostSide = host::setupPrintingChannel(&messenger, ctx);
}

engine::MethodResponse GridChannel::call(const std::string& method, const engine::Value& args) {
  std::optional<engine::MethodResponse> got;
  appSide.invokeMethod(method, args, [&](const engine::MethodResponse& r) { got = r; });
  testutil::waitUntil([&] { return got.has_value(); });
  return got.value_or(engine::MethodResponse::error("TIMEOUT", std::string("no reply")));
}

// Stops at the first failed status reply or once "completed" is true. If time runs out in between,
// the last status comes back as a success, so callers must check "completed" themselves.
engine::MethodResponse GridChannel::waitForJob(std::int32_t id, int timeoutMs) {
  engine::MethodResponse last = engine::MethodResponse::error("TIMEOUT", std::string("job did not complete"));
  testutil::waitUntil(
      [&] {
        last = call("checkGridJobStatus", engine::Value(id));
        if (!last.isSuccess()) return true;
        if (last.result.find("completed") && *last.result.find("completed") == engine::Value(true)) return true;
        QThread::msleep(20);
        return false;
      },
      timeoutMs);
  return last;
}

}  // namespace gridtest
