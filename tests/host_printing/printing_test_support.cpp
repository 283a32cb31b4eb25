/*
 * Drives the printing tests and turns results into values they can compare. CupsTest::SetUp clears
 * leftovers from the shared print server, then call() sends a channel method and waits for its
 * reply. PDF output is read back by running pdfinfo and pdftoppm as child processes, so both must
 * be installed. SilentPrintServer stands apart: a bare listening socket in place of a real server.
 */
#include "tests/host_printing/printing_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cups/cups.h>
#include <unistd.h>

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "host/page_printing.h"
#include "tests/support/test_util.h"

void CupsTest::SetUp() {
  ASSERT_TRUE(cups.start()) << cups.why();
  ASSERT_TRUE(cups.removeAllPrinters());
  cups.resetUserDefaults();
}

// A reply that misses the timeout becomes an error response with code TIMEOUT, so the caller's own
// checks fail instead of the run hanging.
engine::MethodResponse CupsTest::call(const std::string& method, const engine::Value& args, int timeoutMs) {
  std::optional<engine::MethodResponse> got;
  host.appSide.invokeMethod(method, args, [&](const engine::MethodResponse& r) { got = r; });
  testutil::waitUntil([&] { return got.has_value(); }, timeoutMs);
  return got.value_or(engine::MethodResponse::error("TIMEOUT", std::string("no reply")));
}

std::string writePicture(const QString& path, QSize size, QColor fill, const std::function<void(QImage&)>& paint) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(fill);
  if (paint) paint(picture);
  EXPECT_TRUE(picture.save(path)) << path.toStdString();
  return path.toStdString();
}

namespace {

QString pdfinfo(const std::string& pdf, const QStringList& extra = {}) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), extra + QStringList{QString::fromStdString(pdf)});
  p.waitForFinished(testutil::kRealWorkMs);
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

int pdfPageCount(const std::string& pdf) {
  const auto m = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                     .match(pdfinfo(pdf));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Giving the page as both first and last makes pdfinfo print a line such as "Page 1 size: 595 x
// 842 pts", read here as 595 by 842. Without a match the size is invalid.
QSizeF pdfPageSize(const std::string& pdf, int page) {
  const QString n = QString::number(page);
  const auto m = QRegularExpression(QStringLiteral("^Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(n),
                                    QRegularExpression::MultilineOption)
                     .match(pdfinfo(pdf, {QStringLiteral("-f"), n, QStringLiteral("-l"), n}));
  return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// With -singlefile the output is exactly prefix.png, with no page number added. The image is
// loaded before dir goes out of scope and deletes it.
QImage renderPdfPage(const std::string& pdf, int page, int dpi) {
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  QProcess p;
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                       QString::number(page), QStringLiteral("-l"), QString::number(page),
                                       QStringLiteral("-singlefile"), QStringLiteral("-png"),
                                       QString::fromStdString(pdf), prefix});
  p.waitForFinished(testutil::kRealWorkMs);
  return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Needs 32-bit pixels, as renderPdfPage returns, since each row is read as QRgb. A blank page
// gives a null rectangle.
QRect inkBounds(const QImage& page) {
  QRect bounds;
  for (int y = 0; y < page.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    for (int x = 0; x < page.width(); ++x) {
      const QRgb c = line[x];
      // All three channels must exceed 235 to count as blank: (240, 240, 240) is skipped, (255,
      // 255, 200) is ink.
      if (qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235) continue;
      bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

// The reference points into r, so it must not outlive a temporary response. A result that is no
// map gives the shared empty one.
const engine::ValueMap& mapOf(const engine::MethodResponse& r) {
  static const engine::ValueMap empty;
  const auto* m = r.result.getIf<engine::ValueMap>();
  return m ? *m : empty;
}

int createEmptyTaggedJob(const std::string& printer, const std::string& tag) {
  cups_option_t* options = nullptr;
  const int count = cupsAddOption(host::kPrintTagAttribute, tag.c_str(), 0, &options);
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), "Stickora Print", count, options);
  cupsFreeOptions(count, options);
  return id;
}

void saveForReview(const QImage& picture, const QString& name) {
  const QString folder = QString::fromStdString((testutil::binDir().parent_path() / "test-screenshots").string());
  QDir().mkpath(folder);
  EXPECT_TRUE(picture.save(folder + "/" + name));
}

SilentPrintServer::SilentPrintServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // The zeroed port asks the kernel for a free one, which getsockname then writes back into addr.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // The kernel completes each connection from the backlog; nobody reads it.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    close();
    return;
  }
  port_ = ntohs(addr.sin_port);
}

std::string SilentPrintServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

// Resetting fd_ lets the destructor follow an explicit close without closing the descriptor number
// twice.
void SilentPrintServer::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}
