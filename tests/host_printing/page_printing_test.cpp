#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "host/platform/print_settings_blob.h"
#include "host/platform/print_system.h"
#include "tests/host_printing/printing_test_support.h"
#include "tests/support/test_util.h"

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// Left third red, the rest blue: shows where a picture's left edge went.
void redLeftThird(QImage& picture) {
  QPainter p(&picture);
  p.fillRect(0, 0, picture.width() / 3, picture.height(), Qt::red);
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

}  // namespace

class PagePrintingTest : public CupsTest {
 protected:
  void SetUp() override {
    CupsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(cups.addPrinter("Photo"));
  }

  // Prints and waits for the job; the PDF the printer received, or "" when no job came.
  std::string print(const ValueMap& args, engine::MethodResponse* reply = nullptr) {
    const int before = cups.lastJobId();
    const auto r = call("printWithLayoutWindows", args);
    if (reply) *reply = r;
    EXPECT_TRUE(r.isSuccess()) << r.code << " " << r.message.value_or("");
    if (!r.isSuccess()) return {};
    EXPECT_EQ(r.result, Value(true));
    const int job = cups.lastJobId();
    EXPECT_EQ(cups.jobsSince("Photo", before), 1) << "one job per print";
    EXPECT_TRUE(cups.waitForJob(job));
    EXPECT_EQ(cups.jobTitle(job), "Stickora Print");
    return cups.outputFile("Photo").string();
  }

  std::string picture(const char* name, QSize size, QColor fill, const std::function<void(QImage&)>& paint = {}) {
    return writePicture(dir.filePath(QString::fromUtf8(name)), size, fill, paint);
  }

  QTemporaryDir dir;
};

TEST_F(PagePrintingTest, ArgumentErrorsAreAnsweredAtOnce) {
  struct Case {
    Value args;
    const char* code;
    const char* message;
  } cases[] = {
      {Value(ValueList{"a.jpg"}), "INVALID_ARGUMENTS", "Expected map of arguments"},
      {Value(ValueMap{}), "INVALID_ARGUMENTS", "Missing imagePaths"},
      {Value(ValueMap{{"imagePaths", "a.jpg"}}), "INVALID_ARGUMENTS", "Missing imagePaths"},
      {Value(ValueMap{{"imagePaths", ValueList{}}}), "NO_IMAGES", "No images to print"},
      {Value(ValueMap{{"imagePaths", ValueList{1, 2.5, Value()}}}), "NO_VALID_PATHS", "No valid file paths"},
      {Value(ValueMap{{"imagePaths", ValueList{"a.jpg", "b.jpg"}}, {"pageHashes", ValueList{"00"}}}),
       "INVALID_ARGUMENTS", "pageHashes must hold one text per image path"},
      {Value(ValueMap{{"imagePaths", ValueList{"a.jpg"}}, {"pageHashes", ValueList{1}}}), "INVALID_ARGUMENTS",
       "pageHashes must hold one text per image path"},
  };
  const int before = cups.lastJobId();
  for (const auto& c : cases) {
    const auto r = call("printWithLayoutWindows", c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.message, c.message);
    EXPECT_TRUE(r.details.isNull());
  }
  EXPECT_EQ(cups.lastJobId(), before);
}

TEST_F(PagePrintingTest, WithoutAnyDefaultPrinterThereIsNoPrinter) {
  const auto page = picture("p.png", {300, 400}, Qt::gray);
  const auto r = call("printWithLayoutWindows", ValueMap{{"imagePaths", ValueList{page}}});
  EXPECT_EQ(r.code, "NO_PRINTER");
  EXPECT_EQ(r.message, "No printer selected and no default printer configured");
}

// A printer CUPS will not print on: a code for each cause the operator can
// act on, and a message that says what it was; no job reaches the server.
TEST_F(PagePrintingTest, RefusalsSayWhatCupsSaid) {
  const auto page = picture("p.png", {300, 400}, Qt::gray);
  const auto printOn = [&](const char* printer) {
    return call("printWithLayoutWindows", ValueMap{{"imagePaths", ValueList{page}}, {"printerName", printer}});
  };
  const int before = cups.lastJobId();
  auto r = printOn("Nowhere");
  EXPECT_EQ(r.code, "PRINTER_NOT_FOUND");
  EXPECT_EQ(r.message, "The CUPS server has no printer \"Nowhere\"");

  ASSERT_TRUE(cups.reject("Photo"));
  r = printOn("Photo");
  EXPECT_EQ(r.code, "PRINTER_NOT_ACCEPTING");
  EXPECT_EQ(r.message, "The printer \"Photo\" is not accepting jobs");

  {
    testutil::ScopedEnv gone("CUPS_SERVER", dir.filePath("no_server.sock").toStdString());
    r = printOn("Photo");
  }
  EXPECT_EQ(r.code, "PRINT_SERVER_UNREACHABLE");
  EXPECT_EQ(r.message, "The CUPS print server cannot be reached");
  EXPECT_EQ(cups.lastJobId(), before);
}

TEST_F(PagePrintingTest, ThreePagesBecomeOneJobOfThreeSheets) {
  ValueList pages;
  for (const char* name : {"page 1.jpg", "page 2.jpg", "page 3.jpg"}) {
    const std::string path = picture(name, {600, 800}, Qt::darkGreen);
    pages.emplace_back(path);
  }
  const auto pdf = print(ValueMap{{"imagePaths", pages},
                                  {"printerName", "Photo"},
                                  {"paperSize", ValueMap{{"width", 210}, {"height", 297}, {"id", "x"}}},
                                  {"rows", 1},
                                  {"columns", 1},
                                  {"copies", 1}});
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pdfPageCount(pdf), 3);
  for (int page = 1; page <= 3; ++page) {
    const QSizeF size = pdfPageSize(pdf, page);
    EXPECT_NEAR(size.width(), 595, 1) << page;  // A4 portrait
    EXPECT_NEAR(size.height(), 842, 1) << page;
  }
  // The named printer became the user's default on the way.
  EXPECT_EQ(host::platform::PrintSystem().defaultPrinter(), "Photo");
}

TEST_F(PagePrintingTest, ThePictureFillsThePrintableArea) {
  // 4:5 is narrower than A4's printable area: the width is filled, the height centred.
  const auto pdf = print(ValueMap{{"imagePaths", ValueList{picture("p.png", {800, 1000}, Qt::black)}},
                                  {"printerName", "Photo"},
                                  {"paperSize", ValueMap{{"width", 210}, {"height", 297}}}});
  ASSERT_FALSE(pdf.empty());
  const QImage page = renderPdfPage(pdf, 1, 72);
  saveForReview(page, "printed_a4_fill.png");
  ASSERT_EQ(page.size(), QSize(595, 842));
  const QRect ink = inkBounds(page);
  // The fixture's A4 leaves 5 mm (14.17 pt) at the left and 4.94 mm at the right.
  EXPECT_NEAR(ink.left(), 14.17, 1.5);
  EXPECT_NEAR(ink.right() + 1, 581, 1.5);
  const double height = (581 - 14.17) * 1000 / 800;
  EXPECT_NEAR(ink.height(), height, 2);
  EXPECT_NEAR(ink.center().y(), (14.17 + 828) / 2, 2);  // centred on the printable area
}

TEST_F(PagePrintingTest, ALandscapePageIsTurnedOntoAPortraitSheet) {
  const auto pdf = print(ValueMap{{"imagePaths", ValueList{picture("wide.png", {900, 600}, Qt::blue, redLeftThird)}},
                                  {"printerName", "Photo"},
                                  {"paperSize", ValueMap{{"width", 102}, {"height", 152}}}});
  ASSERT_FALSE(pdf.empty());
  const QSizeF size = pdfPageSize(pdf, 1);
  EXPECT_NEAR(size.width(), 288, 1);  // 4 x 6 inches
  EXPECT_NEAR(size.height(), 432, 1);
  const QImage page = renderPdfPage(pdf, 1, 72);
  saveForReview(page, "printed_landscape_page_on_4x6.png");
  const QRect ink = inkBounds(page);
  // Borderless 4x6: the turned picture (600 x 900) fills the whole width, and a
  // quarter turn clockwise brings its left edge to the top.
  EXPECT_NEAR(ink.width(), page.width(), 1.5);
  EXPECT_TRUE(isRed(page.pixel(page.width() / 2, ink.top() + 10)));
  EXPECT_TRUE(isBlue(page.pixel(page.width() / 2, ink.bottom() - 10)));
}

TEST_F(PagePrintingTest, ALandscapeSheetIsDrawnTurnedOnTheMedium) {
  // Paper 297 x 210 is A4 lying down: the PDF page stays the A4 sheet as fed,
  // with the landscape page drawn a quarter turn anticlockwise onto it.
  const auto pdf = print(ValueMap{{"imagePaths", ValueList{picture("wide.png", {900, 600}, Qt::blue, redLeftThird)}},
                                  {"printerName", "Photo"},
                                  {"paperSize", ValueMap{{"width", 297}, {"height", 210}}}});
  ASSERT_FALSE(pdf.empty());
  const QSizeF size = pdfPageSize(pdf, 1);
  EXPECT_NEAR(size.width(), 595, 1);
  EXPECT_NEAR(size.height(), 842, 1);
  const QImage page = renderPdfPage(pdf, 1, 72);
  saveForReview(page, "printed_landscape_sheet_a4.png");
  const QRect ink = inkBounds(page);
  EXPECT_GT(ink.height(), ink.width());
  EXPECT_TRUE(isRed(page.pixel(page.width() / 2, ink.bottom() - 10)));  // its left edge at the bottom
  EXPECT_TRUE(isBlue(page.pixel(page.width() / 2, ink.top() + 10)));
}

TEST_F(PagePrintingTest, GammaLightensTheMidTonesOnly) {
  const auto grey = picture("grey.png", {400, 500}, QColor(128, 128, 128), [](QImage& p) {
    QPainter(&p).fillRect(0, 0, 400, 50, Qt::black);  // a black band that must stay black
  });
  auto sample = [&](double gamma) {
    const auto pdf = print(ValueMap{{"imagePaths", ValueList{grey}}, {"printerName", "Photo"}, {"gammaFactor", gamma}});
    const QImage page = renderPdfPage(pdf, 1, 36);
    const QRect ink = inkBounds(page);
    return std::make_pair(page.pixel(ink.center()), page.pixel(ink.center().x(), ink.top() + 2));
  };
  const auto [plainMid, plainBlack] = sample(1.0);
  const auto [liftedMid, liftedBlack] = sample(1.5);
  EXPECT_NEAR(qGreen(plainMid), 128, 3);
  EXPECT_NEAR(qGreen(liftedMid), 161, 3);  // 255 x (128/255)^(1/1.5), rounded
  EXPECT_NEAR(qRed(liftedMid), qBlue(liftedMid), 2);
  EXPECT_LT(qGreen(plainBlack), 10);
  EXPECT_LT(qGreen(liftedBlack), 10);
}

TEST_F(PagePrintingTest, APageThatCannotBeReadFailsTheWholePrint) {
  const auto good = picture("good.png", {300, 400}, Qt::gray);
  const std::string missing = dir.filePath("missing.jpg").toStdString();
  const int before = cups.lastJobId();
  auto r = call("printWithLayoutWindows", ValueMap{{"imagePaths", ValueList{missing, good}}, {"printerName", "Photo"}});
  EXPECT_EQ(r.code, "PRINT_FAILED");
  EXPECT_EQ(r.message, "Failed to load page image: " + missing);
  r = call("printWithLayoutWindows", ValueMap{{"imagePaths", ValueList{missing}}, {"printerName", "Photo"}});
  EXPECT_EQ(r.code, "PRINT_FAILED");
  EXPECT_EQ(r.message, "Failed to print any pages");
  EXPECT_EQ(cups.lastJobId(), before) << "no job for a print that could not be whole";
}

TEST_F(PagePrintingTest, StoredSettingsOfThisPrinterApplyAndOthersAreIgnored) {
  const auto page = picture("p.png", {300, 400}, Qt::gray);
  auto settingsFor = [](const std::string& printer) {
    return engine::Bytes(host::platform::encodePrintSettings(
        {printer, {{"media", "iso_a4_210x297mm"}, {"print-color-mode", "monochrome"}, {"print-quality", "5"}}}));
  };
  auto quality = [] { return host::platform::PrintSystem().details("Photo")->options["print-quality"]; };

  print(ValueMap{{"imagePaths", ValueList{page}},
                 {"printerName", "Photo"},
                 {"paperSize", ValueMap{{"width", 102}, {"height", 152}}},
                 {"devmodeBytes", settingsFor("Photo")}});
  EXPECT_EQ(quality(), "5");
  EXPECT_NEAR(pdfPageSize(cups.outputFile("Photo").string(), 1).width(), 288, 1);  // the size wins over the blob's A4

  cups.resetUserDefaults();
  for (const engine::Bytes& bytes : {settingsFor("Office"), engine::Bytes{1, 2, 3}}) {
    print(ValueMap{{"imagePaths", ValueList{page}},
                   {"printerName", "Photo"},
                   {"paperSize", ValueMap{{"width", 102}, {"height", 152}}},
                   {"devmodeBytes", bytes}});
    EXPECT_EQ(quality(), "");  // nothing of the blob reached the user's settings
  }
}

TEST_F(PagePrintingTest, WithoutPaperSizeTheUsersPaperIsUsedUntouched) {
  ASSERT_TRUE(cups.setServerDefault("Photo"));
  ASSERT_TRUE(host::platform::PrintSystem().storeOptions("Photo", {{"media", "na_letter_8.5x11in"}}));
  const auto pdf = print(ValueMap{{"imagePaths", ValueList{picture("p.png", {300, 400}, Qt::gray)}},
                                  {"printerName", ""}});
  ASSERT_FALSE(pdf.empty());
  const QSizeF size = pdfPageSize(pdf, 1);
  EXPECT_NEAR(size.width(), 612, 1);
  EXPECT_NEAR(size.height(), 792, 1);
}

// A print's tag travels on its CUPS job, so that a program which ended
// before it heard CUPS's answer can find the job, finished or waiting.
TEST_F(PagePrintingTest, APrintIsFoundByItsTagWhetherPrintedOrWaiting) {
  const auto page = picture("p.png", {300, 400}, Qt::gray);
  const auto find = [&](const char* tag) { return call("findPrintJob", ValueMap{{"printTag", tag}}); };
  ASSERT_FALSE(print(ValueMap{{"imagePaths", ValueList{page}}, {"printerName", "Photo"}, {"printTag", "print-a"}})
                   .empty());
  const int printed = cups.lastJobId();
  ASSERT_TRUE(cups.pause("Photo"));
  ASSERT_TRUE(call("printWithLayoutWindows",
                   ValueMap{{"imagePaths", ValueList{page}}, {"printerName", "Photo"}, {"printTag", "print-b"}})
                  .isSuccess());
  const int waiting = cups.lastJobId();

  struct Case {
    const char* tag;
    Value answer;
  } cases[] = {
      {"print-a", ValueMap{{"jobId", printed}, {"state", "completed"}, {"documents", 1}}},
      {"print-b", ValueMap{{"jobId", waiting}, {"state", "pending"}, {"documents", 1}}},
      {"print-never-sent", Value()},
  };
  for (const Case& c : cases) {
    const auto r = find(c.tag);
    ASSERT_TRUE(r.isSuccess()) << c.tag << " " << r.code << " " << r.message.value_or("");
    EXPECT_EQ(r.result, c.answer) << c.tag;
  }

  EXPECT_EQ(call("findPrintJob", ValueMap{}).code, "INVALID_ARGUMENTS");
  cups.stop();  // the next test starts it again
  EXPECT_EQ(find("print-a").code, "PRINT_SERVER_UNREACHABLE");
}

// A program killed right after CUPS created its job leaves the job held
// without its pages. Asked by the print's tag, such a job is cancelled; one
// that has its pages, one that ended and a tag CUPS never saw stay as they are.
TEST_F(PagePrintingTest, AnEmptyJobLeftForAPrintIsCancelledByItsTag) {
  const auto find = [&](const char* tag) { return call("findPrintJob", ValueMap{{"printTag", tag}}); };
  const auto cancel = [&](const char* tag) { return call("cancelEmptyPrintJob", ValueMap{{"printTag", tag}}); };
  const int empty = createEmptyTaggedJob("Photo", "print-killed");
  ASSERT_GT(empty, 0);
  EXPECT_EQ(find("print-killed").result, Value(ValueMap{{"jobId", empty}, {"state", "held"}, {"documents", 0}}));
  ASSERT_TRUE(cups.pause("Photo"));
  ASSERT_TRUE(call("printWithLayoutWindows", ValueMap{{"imagePaths", ValueList{picture("p.png", {300, 400}, Qt::gray)}},
                                                      {"printerName", "Photo"},
                                                      {"printTag", "print-waiting"}})
                  .isSuccess());
  const int waiting = cups.lastJobId();

  EXPECT_EQ(cancel("print-killed").result, Value(true));
  EXPECT_EQ(find("print-killed").result, Value(ValueMap{{"jobId", empty}, {"state", "canceled"}, {"documents", 0}}));
  for (const char* tag : {"print-killed", "print-waiting", "print-never-sent"}) {
    const auto r = cancel(tag);
    ASSERT_TRUE(r.isSuccess()) << tag << " " << r.code;
    EXPECT_EQ(r.result, Value(false)) << tag;
  }
  EXPECT_EQ(find("print-waiting").result, Value(ValueMap{{"jobId", waiting}, {"state", "pending"}, {"documents", 1}}));

  EXPECT_EQ(call("cancelEmptyPrintJob", ValueMap{}).code, "INVALID_ARGUMENTS");
  cups.stop();  // the next test starts it again
  EXPECT_EQ(cancel("print-waiting").code, "PRINT_SERVER_UNREACHABLE");
}

// The page files go into the print file only as they were made: a page that
// another page was copied over, that had a byte changed or was cut short
// stops the whole print before CUPS sees any of it.
TEST_F(PagePrintingTest, APageThatIsNoLongerWhatWasMadeStopsThePrint) {
  const auto bytesOf = [](const std::string& path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  };
  const auto write = [](const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  };
  const auto sha256 = [](const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
  };
  const std::string first = picture("page_000.jpg", {300, 400}, Qt::gray);
  const std::string second = picture("page_001.jpg", {300, 400}, Qt::darkGreen);
  const QByteArray made = bytesOf(first);
  const ValueMap args{{"imagePaths", ValueList{first, second}},
                      {"printerName", "Photo"},
                      {"pageHashes", ValueList{sha256(made), sha256(bytesOf(second))}}};
  QByteArray flipped = made;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"another page copied over it", bytesOf(second)},
      {"one byte changed", flipped},
      {"cut short", made.left(made.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(first, c.bytes);
    const int before = cups.lastJobId();
    const auto r = call("printWithLayoutWindows", args);
    EXPECT_EQ(r.code, "PAGE_CHANGED");
    EXPECT_EQ(r.message, "Page file changed after it was made: " + first);
    EXPECT_EQ(cups.lastJobId(), before);
  }

  write(first, made);
  const auto pdf = print(args);
  ASSERT_FALSE(pdf.empty());
  EXPECT_EQ(pdfPageCount(pdf), 2);
}
