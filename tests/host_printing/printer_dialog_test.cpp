/*
 * Drives the printer dialog through the channel calls the application makes, against a test CUPS
 * server or one that does not answer. Each test puts a function into host.ctx.runDialog that plays
 * the user: it receives the dialog, waits for its lists, reads or changes its boxes and returns
 * the dialog's result. The test then examines the reply of the call and, where it matters, the
 * options stored for the printer. Since the lists arrive from workers, a box may only be read or
 * set after waitForLists, and again after another printer is chosen.
 */
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QDir>
#include <QLabel>
#include <algorithm>

#include "host/host_workers.h"
#include "host/platform/print_settings_blob.h"
#include "host/platform/print_system.h"
#include "host/platform/printer_dialog.h"
#include "tests/host_printing/printing_test_support.h"
#include "tests/support/test_util.h"

using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using host::platform::PrintSystem;

namespace {

// The cast is unchecked: it holds only while the dialog passed to runDialog really is a
// PrinterDialog.
host::platform::PrinterDialog& printerDialog(QDialog& dialog) {
  return static_cast<host::platform::PrinterDialog&>(dialog);
}

// The dialog fills its lists from workers: wait until it has.
void waitForLists(QDialog& dialog) {
  // A failed ASSERT leaves this helper but not its caller, so after a timeout the test goes on
  // with unfilled lists and reports further failures.
  ASSERT_TRUE(testutil::waitUntil([&] { return !printerDialog(dialog).isBusy(); }));
}

QString statusOf(QDialog& dialog) { return dialog.findChild<QLabel*>("status")->text(); }

// Finds the box by its object name and gives null when there is none, so renaming a box in the
// dialog breaks these tests.
QComboBox* box(QDialog& dialog, const char* name) { return dialog.findChild<QComboBox*>(QString::fromUtf8(name)); }

QStringList items(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

// Where the first letter of `part` ends in `text` laid out as one line of the given direction.
double xOf(const QString& text, const QString& part, Qt::LayoutDirection direction) {
  // Measures behind the first letter and not before it, because the position between two runs of
  // opposite direction can lie at the edge of either. The line is 4000 wide so that nothing wraps.
  // The values are only good for comparing with others from the same text and direction.
  QTextLayout layout(text, QFont());
  QTextOption option;
  option.setTextDirection(direction);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(4000);
  layout.endLayout();
  return line.cursorToX(int(text.indexOf(part)) + 1);
}

// Chooses by the item's data, which is the same in both languages, unlike its text. The check
// comes before the selection because an index of -1 would clear the box.
void choose(QComboBox* combo, const QString& data) {
  const int index = combo->findData(data);
  ASSERT_GE(index, 0) << data.toStdString();
  combo->setCurrentIndex(index);
}

void saveScreenshot(QDialog& dialog, const QString& name) {
  dialog.adjustSize();
  saveForReview(dialog.grab().toImage(), name);
}

// The dialog's texts in one language and its direction; each paper's name
// isolated and its size a left-to-right run, so that both keep their order.
void expectLanguage(QDialog& dialog, bool hebrew) {
  // Expects the state PrinterDialogTest sets up: "Office" is chosen and offline, and has four
  // papers.
  EXPECT_EQ(dialog.layoutDirection(), hebrew ? Qt::RightToLeft : Qt::LeftToRight);
  EXPECT_EQ(dialog.windowTitle(), hebrew ? QString::fromUtf8("הדפסה") : QString("Print"));
  auto* form = dialog.findChild<QFormLayout*>();
  ASSERT_NE(form, nullptr);
  const auto labelOf = [&](const char* field) {
    // The form hands out its label as a plain widget; the cast relies on each row's label being a
    // QLabel.
    return static_cast<QLabel*>(form->labelForField(box(dialog, field)))->text();
  };
  const QStringList labels = {labelOf("printer"), labelOf("paper"), labelOf("orientation"), labelOf("colour"),
                              labelOf("quality")};
  // The Hebrew words are split at blanks, so every label must be a single word and stand in the
  // order of labelOf's calls above.
  EXPECT_EQ(labels, hebrew ? QString::fromUtf8("מדפסת: נייר: כיוון: צבע: איכות:").split(' ')
                           : QStringList({"Printer:", "Paper:", "Orientation:", "Colour:", "Quality:"}));
  EXPECT_EQ(items(box(dialog, "quality")),
            hebrew ? QString::fromUtf8("טיוטה רגילה גבוהה").split(' ') : QStringList({"Draft", "Normal", "High"}));
  EXPECT_EQ(items(box(dialog, "orientation")),
            hebrew ? QString::fromUtf8("לאורך לרוחב").split(' ') : QStringList({"Portrait", "Landscape"}));
  // U+2068 and U+2069 isolate the printer's name, so that a Latin name inside a Hebrew sentence
  // does not reorder the words around it.
  EXPECT_EQ(statusOf(dialog), hebrew ? QString::fromUtf8("\u2068Office laser\u2069 — לא מחוברת")
                                     : QString("\u2068Office laser\u2069 — Offline"));
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), hebrew ? QString::fromUtf8("אישור") : QString("OK"));
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), hebrew ? QString::fromUtf8("ביטול") : QString("Cancel"));

  // Matches an item such as "US Letter (216 × 279 mm)": the name between U+2068 and U+2069, the
  // size between U+2066, which forces left to right, and U+2069. The name itself must hold no
  // isolate marks, and the sizes are whole millimetres.
  const QRegularExpression paperItem(
      QStringLiteral("^\u2068[^\u2066\u2068\u2069]+\u2069 \\(\u2066\\d+ × \\d+\u2069 %1\\)$")
          .arg(hebrew ? QString::fromUtf8("מ״מ") : QString("mm")));
  const QStringList papers = items(box(dialog, "paper"));
  EXPECT_EQ(papers.size(), 4);
  for (const QString& paper : papers) EXPECT_TRUE(paperItem.match(paper).hasMatch()) << paper.toStdString();
  const auto letter = std::find_if(papers.begin(), papers.end(), [](const QString& p) { return p.contains("Letter"); });
  ASSERT_NE(letter, papers.end());
  // Laid out right to left, the name comes first, at the right; the size reads width × height.
  const Qt::LayoutDirection line = hebrew ? Qt::RightToLeft : Qt::LeftToRight;
  // In both languages the width must stand to the left of the height.
  EXPECT_LT(xOf(*letter, "216", line), xOf(*letter, "279", line));
  // One comparison serves both directions: the name lies to the right of the size in Hebrew and to
  // its left in English.
  EXPECT_EQ(xOf(*letter, "US", line) > xOf(*letter, "216", line), hebrew);

  // Catches a text left untranslated, including the colour choices, which are not compared word by
  // word above.
  if (!hebrew) {
    const QRegularExpression hebrewLetter(QStringLiteral("[\\x{0590}-\\x{05FF}]"));
    QStringList texts = labels + papers + items(box(dialog, "colour"));
    texts << dialog.windowTitle() << statusOf(dialog);
    for (const QString& text : texts) EXPECT_FALSE(text.contains(hebrewLetter)) << text.toStdString();
  }
}

// Reads the stored options through a new PrintSystem each time, so what is checked is not the
// dialog's own state. An option that is not set gives "", while the printer itself must exist
// because the details are used without a check.
std::string userOption(const std::string& printer, const std::string& key) {
  return PrintSystem().details(printer)->options[key];
}

}  // namespace

// Gives each test two printers with different roles: "Office" is the server's default and offline,
// "Photo" is neither. Tests that work on "Photo" can therefore show that the default printer stays
// as it was.
class PrinterDialogTest : public CupsTest {
 protected:
  void SetUp() override {
    CupsTest::SetUp();
    ASSERT_TRUE(cups.addPrinter("Office", "Office laser"));
    ASSERT_TRUE(cups.addPrinter("Photo", "Photo printer"));
    ASSERT_TRUE(cups.setServerDefault("Office"));
    ASSERT_TRUE(cups.setOffline("Office"));
  }
};

TEST_F(PrinterDialogTest, ChoosingAPrinterAnswersItsNameAndSettings) {
  // The expectations inside the function count for nothing if the dialog is never run, so the flag
  // is checked after the call.
  bool shown = false;
  host.ctx.runDialog = [&](QDialog& dialog) {
    waitForLists(dialog);
    shown = true;
    EXPECT_EQ(items(box(dialog, "printer")), (QStringList{"Office", "Photo"}));
    EXPECT_EQ(box(dialog, "printer")->currentText(), "Office");  // the default printer first
    EXPECT_TRUE(dialog.findChild<QLabel*>("status")->text().contains("Offline"));
    EXPECT_EQ(box(dialog, "paper")->count(), 4);
    EXPECT_EQ(box(dialog, "paper")->currentData().toString(), "iso_a4_210x297mm");  // the printer's default paper
    EXPECT_TRUE(items(box(dialog, "paper")).contains("\u2068US Letter\u2069 (\u2066216 × 279\u2069 mm)"));
    EXPECT_EQ(items(box(dialog, "quality")), (QStringList{"Draft", "Normal", "High"}));
    choose(box(dialog, "printer"), "Photo");
    // Choosing a printer loads its lists anew; without this second wait the paper chosen next
    // might be missing or still belong to "Office".
    waitForLists(dialog);  // the chosen printer's papers
    choose(box(dialog, "paper"), "na_letter_8.5x11in");
    // These are the values CUPS uses: 4 is landscape and, below, 5 is high quality.
    choose(box(dialog, "orientation"), "4");
    choose(box(dialog, "colour"), "monochrome");
    choose(box(dialog, "quality"), "5");
    saveScreenshot(dialog, "printer_dialog.png");
    return static_cast<int>(QDialog::Accepted);
  };
  const auto r = call("pickPrinterAndPaperWindows", ValueMap{{"ignored", true}});
  ASSERT_TRUE(shown);
  ASSERT_TRUE(r.isSuccess());
  EXPECT_EQ(mapOf(r).at("printerName"), Value("Photo"));
  // The display name is the queue's name here, not the description "Photo printer" it was added
  // with.
  EXPECT_EQ(mapOf(r).at("printerDisplayName"), Value("Photo"));
  // The reply carries the settings as a blob, so decoding it also proves that the blob is one a
  // later print can read.
  const auto settings = host::platform::decodePrintSettings(*mapOf(r).at("devmodeBytes").getIf<engine::Bytes>());
  ASSERT_TRUE(settings);
  const std::map<std::string, std::string> expected = {{"media", "na_letter_8.5x11in"},
                                                       {"orientation-requested", "4"},
                                                       {"print-color-mode", "monochrome"},
                                                       {"print-quality", "5"}};
  EXPECT_EQ(settings->printerName, "Photo");
  EXPECT_EQ(settings->options, expected);
  // They became the user's settings of that printer; the default printer stayed.
  EXPECT_EQ(userOption("Photo", "media"), "na_letter_8.5x11in");
  EXPECT_EQ(userOption("Photo", "print-quality"), "5");
  EXPECT_EQ(PrintSystem().defaultPrinter(), "Office");
}

// The application names its interface's language: the dialog speaks it, in
// its direction, and each paper's name and size keep their own order.
TEST_F(PrinterDialogTest, TheDialogSpeaksTheInterfacesLanguage) {
  for (const bool hebrew : {true, false}) {
    SCOPED_TRACE(hebrew ? "he" : "en");
    bool shown = false;
    host.ctx.runDialog = [&](QDialog& dialog) {
      waitForLists(dialog);
      shown = true;
      expectLanguage(dialog, hebrew);
      if (hebrew) saveScreenshot(dialog, "printer_dialog_he.png");
      // Rejecting keeps the first round from storing settings that the second round would start
      // from.
      return static_cast<int>(QDialog::Rejected);
    };
    const auto r = call("pickPrinterAndPaperWindows", ValueMap{{"language", hebrew ? "he" : "en"}});
    ASSERT_TRUE(shown);
    ASSERT_TRUE(r.isSuccess());
  }
}

// The papers of a queue that writes PDF files, long names among them
// ("Envelope Monarch (Borderless)"), show whole in their box in both
// languages, although the list came after the dialog was shown.
TEST_F(PrinterDialogTest, EveryPaperShowsWholeInItsBox) {
  ASSERT_TRUE(cups.addPrinter("PDF", "PDF files", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
  // The dialog opens on the default printer, so this queue's papers load without choosing it.
  ASSERT_TRUE(cups.setServerDefault("PDF"));
  for (const bool hebrew : {true, false}) {
    SCOPED_TRACE(hebrew ? "he" : "en");
    bool shown = false;
    host.ctx.runDialog = [&](QDialog& dialog) {
      dialog.show();  // before its lists arrive, as the application shows it
      waitForLists(dialog);
      testutil::pump(20);  // the dialog takes its new size
      shown = true;
      QComboBox* papers = box(dialog, "paper");
      // More than the four papers of the other test printers, so the list measured is the PDF
      // queue's.
      EXPECT_GT(papers->count(), 20);
      QStyleOptionComboBox option;
      option.initFrom(papers);
      // Asks the style for the edit field alone; the full width of the box includes the frame and
      // the arrow, and a text cut off by them would pass.
      const QRect field =
          papers->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, papers);
      for (const QString& paper : items(papers))
        EXPECT_LE(papers->fontMetrics().horizontalAdvance(paper), field.width()) << paper.toStdString();
      saveScreenshot(dialog, hebrew ? "printer_dialog_pdf_queue_he.png" : "printer_dialog_pdf_queue.png");
      return static_cast<int>(QDialog::Rejected);
    };
    ASSERT_TRUE(call("pickPrinterAndPaperWindows", ValueMap{{"language", hebrew ? "he" : "en"}}).isSuccess());
    ASSERT_TRUE(shown);
  }
}

// Cancelling is a success with a null result, not an error, in both calls. The same function
// serves both dialogs.
TEST_F(PrinterDialogTest, CancellingAnswersNullAndChangesNothing) {
  host.ctx.runDialog = [](QDialog& dialog) {
    waitForLists(dialog);
    box(dialog, "paper")->setCurrentIndex(0);
    return static_cast<int>(QDialog::Rejected);
  };
  const auto r = call("pickPrinterAndPaperWindows");
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result.isNull());
  EXPECT_EQ(userOption("Office", "media"), "");
  // A bare text is accepted as the printer's name, besides the map used in other tests.
  const auto p = call("pickPaperSizeWindows", "Photo");
  ASSERT_TRUE(p.isSuccess());
  EXPECT_TRUE(p.result.isNull());
  EXPECT_EQ(userOption("Photo", "media"), "");
}

// An accepted dialog with an empty printer box has to answer null like a cancelled one, so that
// the caller does not get a choice without a printer.
TEST_F(PrinterDialogTest, WithoutPrintersNothingCanBeChosen) {
  ASSERT_TRUE(cups.removeAllPrinters());
  host.ctx.runDialog = [](QDialog& dialog) {
    waitForLists(dialog);
    EXPECT_EQ(box(dialog, "printer")->count(), 0);
    // Even a forced accept names no printer.
    return static_cast<int>(QDialog::Accepted);
  };
  const auto r = call("pickPrinterAndPaperWindows");
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result.isNull());
}

// This call is for one given printer: its box is locked and holds that name alone. The blob's
// options are the starting selection, and the reply describes the chosen paper along with a new
// blob.
TEST_F(PrinterDialogTest, PrinterSettingsStartFromTheCallersBlobAndAnswerThePaper) {
  const auto start = host::platform::encodePrintSettings(
      {"Photo", {{"media", "na_index-4x6_4x6in_borderless"}, {"orientation-requested", "4"}}});
  host.ctx.runDialog = [](QDialog& dialog) {
    waitForLists(dialog);
    EXPECT_FALSE(box(dialog, "printer")->isEnabled());
    EXPECT_EQ(items(box(dialog, "printer")), QStringList{"Photo"});
    EXPECT_EQ(box(dialog, "paper")->currentData().toString(), "na_index-4x6_4x6in_borderless");
    EXPECT_EQ(box(dialog, "orientation")->currentData().toString(), "4");
    saveScreenshot(dialog, "printer_settings_dialog.png");
    choose(box(dialog, "paper"), "na_index-4x6-ext_6x8in");
    return static_cast<int>(QDialog::Accepted);
  };
  const auto r = call("pickPaperSizeWindows", ValueMap{{"printerName", "Photo"}, {"devmodeBytes", engine::Bytes(start)}});
  ASSERT_TRUE(r.isSuccess()) << r.code;
  const auto& m = mapOf(r);
  EXPECT_EQ(m.at("id"), Value("na_index-4x6-ext_6x8in"));
  EXPECT_EQ(m.at("name"), Value("6 x 8″"));
  // 6 x 8 inches are 152.4 x 203.2 mm, and the reply gives whole millimetres as 32-bit integers.
  EXPECT_EQ(m.at("width"), Value(int32_t(152)));
  EXPECT_EQ(m.at("height"), Value(int32_t(203)));
  const auto settings = host::platform::decodePrintSettings(*m.at("devmodeBytes").getIf<engine::Bytes>());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->options.at("media"), "na_index-4x6-ext_6x8in");
  const std::string debug = *m.at("debugInfo").asString();
  // rfind with position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(debug.rfind("inputBytes=" + std::to_string(start.size()) + " dmSize=", 0), 0u) << debug;
  // QDialog::Accepted is 1, hence dialogRet=1. The blank in front of each fragment keeps it from
  // matching the tail of a longer field name.
  EXPECT_NE(debug.find(" mergeSource=caller_settings dialogRet=1 bytesChanged="), std::string::npos) << debug;
  EXPECT_NE(debug.find(" setPrinterRet=1 setPrinterErr=0"), std::string::npos) << debug;
  EXPECT_EQ(userOption("Photo", "media"), "na_index-4x6-ext_6x8in");
  EXPECT_EQ(PrintSystem().defaultPrinter(), "Office");
}

// One blob is well formed but made for "Office", the other breaks off after the start of its
// header. Either way the dialog must begin with what is stored for "Photo" and report
// system_default as its source.
TEST_F(PrinterDialogTest, PrinterSettingsIgnoreABlobThatIsNotForThisPrinter) {
  // US Letter is neither the printer's default paper nor the one in the blob, so seeing it
  // selected shows that the stored option was used.
  ASSERT_TRUE(PrintSystem().storeOptions("Photo", {{"media", "na_letter_8.5x11in"}}));
  for (const auto& bytes : {host::platform::encodePrintSettings({"Office", {{"media", "iso_a4_210x297mm"}}}),
                            std::vector<uint8_t>{'S', 'K', 'P', 'S', 1, 0}}) {
    std::string paperShown;
    host.ctx.runDialog = [&](QDialog& dialog) {
      waitForLists(dialog);
    waitForLists(dialog);
      paperShown = box(dialog, "paper")->currentData().toString().toStdString();
      return static_cast<int>(QDialog::Accepted);
    };
    const auto r = call("pickPaperSizeWindows", ValueMap{{"printerName", "Photo"}, {"devmodeBytes", engine::Bytes(bytes)}});
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(paperShown, "na_letter_8.5x11in");  // the printer's own setting
    const std::string debug = *mapOf(r).at("debugInfo").asString();
    EXPECT_NE(debug.find("mergeSource=system_default"), std::string::npos) << debug;
    EXPECT_NE(debug.find("bytesChanged=0"), std::string::npos) << debug;  // confirmed unchanged
  }
}

// Errors in the arguments are told apart from a printer that cannot be opened: "Nowhere" passes
// the argument checks and gets PRINTER_ERROR. In all of these cases the call has to end before a
// dialog is run.
TEST_F(PrinterDialogTest, PrinterSettingsErrors) {
  struct Case {
    Value args;
    const char* code;
    const char* message;
  } cases[] = {
      {Value(12), "INVALID_ARGUMENTS", "Expected printer name or map"},
      {Value(ValueList{"Photo"}), "INVALID_ARGUMENTS", "Expected printer name or map"},
      {Value(""), "INVALID_ARGUMENTS", "Empty printer name"},
      {Value(ValueMap{}), "INVALID_ARGUMENTS", "Missing printerName"},
      {Value(ValueMap{{"printerName", ""}}), "INVALID_ARGUMENTS", "printerName must be a non-empty string"},
      {Value(ValueMap{{"printerName", 5}}), "INVALID_ARGUMENTS", "printerName must be a non-empty string"},
      {Value("Nowhere"), "PRINTER_ERROR", "Failed to open printer"},
  };
  bool shown = false;
  host.ctx.runDialog = [&](QDialog&) {
    shown = true;
    return static_cast<int>(QDialog::Rejected);
  };
  for (const auto& c : cases) {
    const auto r = call("pickPaperSizeWindows", c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.message, c.message);
  }
  EXPECT_FALSE(shown);
}

// A print server that takes the connection and never answers.
class SilentServerDialogTest : public ::testing::Test {
 protected:
  // The order of these members matters: the server must exist before its address goes into
  // CUPS_SERVER, and the variable must be set before the channel fixture is built. They are
  // destroyed in the reverse order.
  SilentPrintServer server;
  testutil::ScopedEnv env{"CUPS_SERVER", server.address()};
  PrintingChannelFixture host;

  void TearDown() override {
    // The workers still asking fail at once, and their late answers go nowhere.
    server.close();
    // Comes after the server is closed, because workers still waiting for an answer could
    // otherwise block here. Handling events afterwards lets what the workers posted be delivered
    // while the fixture still exists.
    host.ctx.workers->waitForDone();
    testutil::pump(20);
  }
};

TEST_F(SilentServerDialogTest, TheDialogOpensBusyAndSaysTheServerDoesNotAnswer) {
  // Without a listening server the connection would be refused at once, which is a different case
  // from a server that stays silent.
  ASSERT_TRUE(server.listening());
  // A short limit, so that the wait for the dialog to give up stays brief.
  host.ctx.printerDialogLimit = std::chrono::milliseconds(300);
  bool shown = false;
  host.ctx.runDialog = [&](QDialog& dialog) {
    shown = true;
    EXPECT_TRUE(printerDialog(dialog).isBusy());
    // isHidden() reports whether the bar itself was hidden; isVisible() would also be false just
    // because the dialog is not on screen.
    EXPECT_FALSE(dialog.findChild<QProgressBar*>("busy")->isHidden());
    EXPECT_TRUE(statusOf(dialog).contains("Asking the print server")) << statusOf(dialog).toStdString();
    EXPECT_TRUE(testutil::waitUntil([&] { return !printerDialog(dialog).isBusy(); }));
    EXPECT_EQ(statusOf(dialog), "The print server does not answer.");
    EXPECT_TRUE(dialog.findChild<QProgressBar*>("busy")->isHidden());
    // With no printer to name, OK must stay disabled and cancelling is the way out.
    EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    saveScreenshot(dialog, "printer_dialog_no_answer.png");
    return static_cast<int>(QDialog::Rejected);
  };
  const auto r = host.call("pickPrinterAndPaperWindows");
  EXPECT_TRUE(shown);
  // A silent server is not an error of the call: the user saw the message and cancelled, so the
  // reply is null as for any other cancel.
  ASSERT_TRUE(r.isSuccess()) << r.code;
  EXPECT_TRUE(r.result.isNull());
}

TEST_F(SilentServerDialogTest, CancellingWhileTheServerIsAskedClosesAtOnce) {
  // Far longer than the test can run, so a prompt reply cannot be owed to the limit running out;
  // the call must return while a worker is still waiting for the server.
  host.ctx.printerDialogLimit = std::chrono::minutes(10);
  host.ctx.runDialog = [&](QDialog& dialog) {
    EXPECT_TRUE(printerDialog(dialog).isBusy());
    return static_cast<int>(QDialog::Rejected);
  };
  // Answered within the channel fixture's wait, long before the limit.
  const auto r = host.call("pickPrinterAndPaperWindows");
  ASSERT_TRUE(r.isSuccess()) << r.code;
  EXPECT_TRUE(r.result.isNull());
}
