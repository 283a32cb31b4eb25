// Shared pieces of the printing tests: the channel with the private CUPS
// server, test pictures, and reading back the PDF a printer received.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <functional>
#include <string>

#include "tests/host/channel_fixture.h"
#include "tests/host_printing/private_cups.h"

// Each test starts with a running server, no printers and no user defaults.
class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  PrivateCups& cups = PrivateCups::instance();
  PrintingChannelFixture host;

  // A channel call whose reply may come from a worker thread and take a while.
  engine::MethodResponse call(const std::string& method, const engine::Value& args = {}, int timeoutMs = testutil::kRealWorkMs);
};

// Writes a picture of `size` filled with `fill`, after `paint` drew on it; returns its path.
std::string writePicture(const QString& path, QSize size, QColor fill,
                         const std::function<void(QImage&)>& paint = {});

int pdfPageCount(const std::string& pdf);
// The page size in points as pdfinfo reports it.
QSizeF pdfPageSize(const std::string& pdf, int page);
// The page rendered at `dpi` (pdftoppm); a null picture when that fails.
QImage renderPdfPage(const std::string& pdf, int page, int dpi);
// The smallest rectangle holding every pixel that is not near white.
QRect inkBounds(const QImage& page);

const engine::ValueMap& mapOf(const engine::MethodResponse& r);

// The job a print leaves when its program ends right after CUPS created the
// job and before the pages went: this user's job on `printer`, tagged as the
// host tags a print, without a document. Its id, 0 when CUPS refused it.
int createEmptyTaggedJob(const std::string& printer, const std::string& tag);

// Keeps a picture under <build>/test-screenshots for a person to look at after the run.
void saveForReview(const QImage& picture, const QString& name);

// A print server that takes connections and never answers: a loopback socket
// that listens but never reads. Closing it fails its waiting clients at once.
class SilentPrintServer {
 public:
  SilentPrintServer();  // on 127.0.0.1, a free port
  ~SilentPrintServer() { close(); }
  SilentPrintServer(const SilentPrintServer&) = delete;
  SilentPrintServer& operator=(const SilentPrintServer&) = delete;

  bool listening() const { return fd_ >= 0; }
  std::string address() const;  // for CUPS_SERVER
  void close();

 private:
  int fd_ = -1;
  int port_ = 0;
};
