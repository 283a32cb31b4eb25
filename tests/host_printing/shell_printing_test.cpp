#include <QFile>
#include <QTemporaryDir>

#include "tests/host_printing/printing_test_support.h"
#include "tests/support/test_util.h"

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// A tiny valid PDF: the test printer takes PDF only.
std::string writePdf(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
          "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 288 432]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n");
  // The file is closed, and so flushed, when f goes out of scope here, so the caller gets a path
  // whose bytes are already written.
  return path.toStdString();
}

}  // namespace

class ShellPrintingTest : public CupsTest {
 protected:
  void SetUp() override {
    CupsTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }
  QTemporaryDir dir;
};

TEST_F(ShellPrintingTest, OpeningChecksEveryPathBeforeTheDesktopSeesIt) {
  const std::string text = dir.filePath("notes.jpg").toStdString();  // a picture's name, not its content
  QFile f(QString::fromStdString(text));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\necho not a picture\n");
  // Closed before the call, so that the check reads the script's text and not an empty file still
  // in the buffer.
  f.close();
  struct Case {
    Value args;
    const char* code;
    std::string message;
  } cases[] = {
      {Value(ValueMap{{"a", 1}}), "INVALID_ARGUMENTS", "Expected array of strings"},
      {Value(ValueList{1}), "INVALID_ARGUMENTS", "Expected string path"},
      {Value(ValueList{"/no/such/picture.png"}), "FILE_NOT_FOUND", "Image file not found: /no/such/picture.png"},
      {Value(ValueList{text}), "FILE_NOT_FOUND", "Image file not found: " + text},
      {Value(ValueList{""}), "FILE_NOT_FOUND", "Image file not found: "},
  };
  // An existing file that is no picture gets the same answer as an absent one, and an empty path
  // is reported with nothing after the colon.
  for (const auto& c : cases) {
    const auto r = call("printImagesWindows", c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.message, c.message);
  }
  // An empty list has no path to refuse, so it counts as success.
  const auto empty = call("printImagesWindows", ValueList{});
  EXPECT_EQ(empty.result, Value(true));
}

TEST_F(ShellPrintingTest, OpeningHandsThePathOverAsOneArgument) {
  // A stand-in xdg-open that records what it was given.
  const QString bin = dir.filePath("bin");
  QDir().mkpath(bin);
  const QString record = dir.filePath("opened.txt");
  QFile script(bin + "/xdg-open");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // printf repeats its format for each argument, so two arguments a and b would be recorded as
  // "2|a|b|". The text goes to a .part file that is then renamed, so the record exists only once
  // it is complete and the wait below can't read half of it.
  script.write(("#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record + ".part' && mv '" + record + ".part' '" +
                record + "'\n")
                   .toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  testutil::ScopedEnv path("PATH", bin.toStdString() + ":" + std::getenv("PATH"));

  // The spaces and the semicolon would split the path or start a second command if it went through
  // a shell unquoted.
  const std::string picture = writePicture(dir.filePath("my photo; rm -rf x.png"), {20, 20}, Qt::red);
  const auto r = call("printImagesWindows", ValueList{picture});
  ASSERT_TRUE(r.isSuccess()) << r.code;
  EXPECT_EQ(r.result, Value(true));
  ASSERT_TRUE(testutil::waitUntil([&] { return QFile::exists(record); }));
  QFile got(record);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.readAll().toStdString(), "1|" + picture + "|");
}

TEST_F(ShellPrintingTest, PrintingToAPrinterSendsEachFileOncePerCopy) {
  ASSERT_TRUE(cups.addPrinter("Photo"));
  const std::string a = writePdf(dir.filePath("a.pdf")), b = writePdf(dir.filePath("-b.pdf"));
  const int before = cups.lastJobId();
  // The 7 is not a string and is skipped without failing the call: two files times three copies
  // make the 6 jobs.
  auto r = call("printToPrinterWindows", ValueMap{{"imagePaths", ValueList{a, 7, b}}, {"printerName", "Photo"}, {"copies", 3}});
  EXPECT_EQ(r.result, Value(true)) << r.code << " " << r.message.value_or("");
  EXPECT_EQ(cups.jobsSince("Photo", before), 6);

  const int mid = cups.lastJobId();
  // Zero copies succeeds but sends nothing, so the count after the next call, which covers both,
  // is 1.
  r = call("printToPrinterWindows", ValueMap{{"imagePaths", ValueList{a}}, {"printerName", "Photo"}, {"copies", 0}});
  EXPECT_EQ(r.result, Value(true));
  r = call("printToPrinterWindows", ValueMap{{"imagePaths", ValueList{a}}, {"printerName", "Photo"}, {"copies", 2.0}});
  EXPECT_EQ(r.result, Value(true));
  EXPECT_EQ(cups.jobsSince("Photo", mid), 1);  // a real is no count: one copy

  const std::string missing = dir.filePath("missing.pdf").toStdString();
  r = call("printToPrinterWindows", ValueMap{{"imagePaths", ValueList{missing}}, {"printerName", "Photo"}});
  EXPECT_EQ(r.code, "PRINT_FAILED");
  EXPECT_EQ(r.message, "Failed to print image: " + missing);

  // In turn: no printer, no paths, and paths given as a bare string instead of a list. All three
  // get the same answer.
  for (const Value& args : {Value(ValueMap{{"imagePaths", ValueList{a}}}), Value(ValueMap{{"printerName", "Photo"}}),
                            Value(ValueMap{{"imagePaths", a}, {"printerName", "Photo"}})}) {
    r = call("printToPrinterWindows", args);
    EXPECT_EQ(r.code, "INVALID_ARGUMENTS");
    EXPECT_EQ(r.message, "Missing required arguments");
  }
  EXPECT_EQ(call("printToPrinterWindows", ValueList{}).message, "Expected map of arguments");
}

TEST_F(ShellPrintingTest, PrintingImagesGoesToTheDefaultPrinter) {
  ASSERT_TRUE(cups.addPrinter("Photo"));
  ASSERT_TRUE(cups.setServerDefault("Photo"));
  const std::string good = writePdf(dir.filePath("good.pdf"));
  const int before = cups.lastJobId();
  // One printed file is enough for success, though the other is missing; the result is null here,
  // not true as in printToPrinterWindows.
  auto r = call("printImagesToPrinter", ValueMap{{"imagePaths", ValueList{good, dir.filePath("missing.pdf").toStdString()}}});
  EXPECT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result.isNull());
  EXPECT_EQ(cups.jobsSince("Photo", before), 1);

  // A list with entries but no usable path fails as a print, while an empty list has its own code,
  // NO_IMAGES.
  r = call("printImagesToPrinter", ValueMap{{"imagePaths", ValueList{1, 2}}});
  EXPECT_EQ(r.code, "PRINT_FAILED");
  EXPECT_EQ(r.message, "Failed to print any images");
  r = call("printImagesToPrinter", ValueMap{{"imagePaths", ValueList{}}});
  EXPECT_EQ(r.code, "NO_IMAGES");
  EXPECT_EQ(r.message, "No images to print");
  r = call("printImagesToPrinter", ValueMap{{"images", ValueList{good}}});
  EXPECT_EQ(r.message, "Missing imagePaths");
  r = call("printImagesToPrinter", "x");
  EXPECT_EQ(r.message, "Expected map of arguments");
}
