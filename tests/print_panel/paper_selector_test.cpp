// The paper selector: canonical size names, the preferred order of a
// printer's papers, the chosen paper kept in the list, and what shows while
// loading, without papers and without a printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>

#include "app/shared/elided_label.h"
#include "app/features/printing/presentation/labelled_dropdown.h"
#include "app/features/printing/presentation/native_paper_selector.h"
#include "app/shared/small_progress_ring.h"
#include "tests/support/test_util.h"

namespace {

PaperSizeModel paper(const QString& id, const QString& name, int w, int h, bool isDefault = false) {
  PaperSizeModel p;
  p.id = id;
  p.name = name;
  p.width = w;
  p.height = h;
  p.isDefault = isDefault;
  return p;
}

// A text as it shows: without its direction isolates.
QString shown(QString text) { return text.remove(QChar(0x2068)).remove(QChar(0x2069)); }

QStringList ids(const QList<PaperSizeModel>& papers) {
  QStringList out;
  for (const auto& p : papers) out.append(p.id);
  return out;
}

}  // namespace

TEST(PaperSelector, CanonicalNames) {
  const struct {
    int w, h;
    const char* expected;
  } cases[] = {
      {210, 297, "21×29 cm"}, {216, 279, "21×27 cm"}, {102, 152, "10x15 cm"}, {105, 148, "10x15 cm"},
      {203, 254, "20×25 cm"}, {152, 102, "10x15 cm"}, {127, 178, "13x18 cm"}, {152, 203, "15x20 cm"},
      {297, 210, "29×21 cm"}, {203, 305, "20x30 cm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NativePaperSelector::canonicalName(paper("p", "p", c.w, c.h)), QString::fromUtf8(c.expected))
        << c.w << "x" << c.h;
  EXPECT_EQ(shown(NativePaperSelector::entryText(paper("iso_a4_210x297mm", "A4", 210, 297))),
            QStringLiteral("A4 (21×29 cm)"));
}

// In the right-to-left panel a Latin paper name keeps its own order and
// comes first (at the right), its size after it, to the left.
TEST(PaperSelector, EntryReadsInOrderInARightToLeftLine) {
  const QString text = NativePaperSelector::entryText(paper("custom_98x191mm", "98 x 191 mm (Borderless)", 98, 191));
  QTextLayout layout(text, QFont());
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(4000);
  layout.endLayout();
  // Where the part's first letter ends: inside its run, clear of the run's edges.
  const auto x = [&](const char* part) { return line.cursorToX(int(text.indexOf(QString::fromUtf8(part))) + 1); };
  EXPECT_LT(x("98 "), x("191"));
  EXPECT_LT(x("191"), x("Borderless"));
  EXPECT_GT(x("98 "), x("9×19"));
}

TEST(PaperSelector, PreferredOrderWithPrinterIds) {
  // As a CUPS printer lists them: PWG ids, names of its own.
  const QList<PaperSizeModel> papers = {
      paper("na_legal_8.5x14in", "US Legal", 216, 356),
      paper("na_letter_8.5x11in", "US Letter", 216, 279),
      paper("iso_a4_210x297mm", "A4", 210, 297),
      paper("na_index-4x6_4x6in", "4 x 6\"", 102, 152),
      paper("na_5x7_5x7in", "5 x 7\"", 127, 178),
      paper("iso_a6_105x148mm", "A6", 105, 148),
      paper("custom_big", "Roll", 300, 400),
      paper("custom_small", "Card", 90, 55, true),
  };
  // A6, A4, 4x6 (found in the id), 5x7, Letter, then no token: default first, then by area.
  EXPECT_EQ(ids(NativePaperSelector::preferredOrder(papers)),
            QStringList({"iso_a6_105x148mm", "iso_a4_210x297mm", "na_index-4x6_4x6in", "na_5x7_5x7in",
                         "na_letter_8.5x11in", "custom_small", "na_legal_8.5x14in", "custom_big"}));
  EXPECT_TRUE(NativePaperSelector::preferredOrder({}).isEmpty());
}

TEST(PaperSelector, OffersTwelveAndKeepsTheChosenPaperFirst) {
  QList<PaperSizeModel> papers;
  for (int i = 0; i < 20; ++i) papers.append(paper(QStringLiteral("p%1").arg(i), QStringLiteral("Paper %1").arg(i), 100 + i, 200));
  const QList<PaperSizeModel> offered = NativePaperSelector::preferredOrder(papers);
  EXPECT_EQ(offered.size(), 12);

  NativePaperSelector selector({}, {});
  const PaperSizeModel largest = papers.last();  // the largest area: not offered
  selector.setValues({largest, QStringLiteral("Printer"), papers, false});
  ASSERT_EQ(selector.entries().size(), 13);
  EXPECT_EQ(selector.entries().first().id, largest.id);
  EXPECT_EQ(selector.dropdown()->comboBox()->count(), 13);
  EXPECT_EQ(selector.dropdown()->comboBox()->currentIndex(), 0);

  // An offered paper is current where it stands, matched by id alone.
  PaperSizeModel sameId = papers[0];
  sameId.name = QStringLiteral("renamed");
  selector.setValues({sameId, QStringLiteral("Printer"), papers, false});
  EXPECT_EQ(selector.entries().size(), 12);
  EXPECT_EQ(selector.entries()[selector.dropdown()->comboBox()->currentIndex()].id, QStringLiteral("p0"));
}

TEST(PaperSelector, PickReportsThePaperAndLeavesTheSelectionToTheOwner) {
  std::vector<QString> picked;
  NativePaperSelector selector({}, [&](const PaperSizeModel& p) { picked.push_back(p.id); });
  const QList<PaperSizeModel> papers = {paper("letter", "Letter", 216, 279), paper("a4", "A4", 210, 297)};
  selector.setValues({papers[0], std::nullopt, papers, false});
  QComboBox* combo = selector.dropdown()->comboBox();
  ASSERT_EQ(selector.entries()[0].id, QStringLiteral("a4"));
  emit combo->activated(0);
  EXPECT_EQ(picked, std::vector<QString>{QStringLiteral("a4")});
  EXPECT_EQ(selector.entries()[combo->currentIndex()].id, QStringLiteral("letter"));  // until the owner says so
}

TEST(PaperSelector, LoadingEmptyAndPrinterForms) {
  NativePaperSelector selector({}, {});
  selector.show();
  const QList<PaperSizeModel> papers = {paper("a4", "A4", 210, 297)};

  selector.setValues({std::nullopt, QStringLiteral("Photo"), papers, true});
  EXPECT_TRUE(selector.loadingRing()->isVisible());
  EXPECT_FALSE(selector.dropdown()->isVisible());
  EXPECT_FALSE(selector.emptyText()->isVisible());

  selector.setValues({std::nullopt, QStringLiteral("Photo"), {}, false});
  EXPECT_TRUE(selector.emptyText()->isVisible());
  EXPECT_FALSE(selector.dropdown()->isVisible());
  EXPECT_FALSE(selector.loadingRing()->isVisible());
  EXPECT_FALSE(selector.paperBox()->isVisible());

  selector.setValues({papers[0], QString(), papers, false});
  EXPECT_FALSE(selector.printerBox()->isVisible());
  EXPECT_TRUE(selector.paperBox()->isVisible());
  EXPECT_EQ(shown(selector.paperLabel()->text()), QStringLiteral("A4 (21×29 cm)"));
  EXPECT_TRUE(selector.dropdown()->isVisible());
  // Without a pick action the button stays, disabled.
  EXPECT_TRUE(selector.pickButton()->isVisible());
  EXPECT_FALSE(selector.pickButton()->isEnabled());

  selector.setValues({papers[0], QStringLiteral("Photo"), papers, false});
  EXPECT_TRUE(selector.printerBox()->isVisible());
  EXPECT_EQ(selector.printerLabel()->text(), QStringLiteral("Photo"));
}

TEST(PaperSelector, ARedrawPutsBackTheOwnersPaperAndFollowsNewNamesOfTheSameIds) {
  NativePaperSelector selector({}, {});
  const QList<PaperSizeModel> papers = {paper("letter", "Letter", 216, 279), paper("a4", "A4", 210, 297)};
  selector.setValues({papers[1], QStringLiteral("Photo"), papers, false});
  QComboBox* combo = selector.dropdown()->comboBox();
  ASSERT_EQ(selector.entries()[0].id, QStringLiteral("a4"));

  // The operator moved the list; the owner redraws with its paper unchanged.
  combo->setCurrentIndex(1);
  selector.setValues({papers[1], QStringLiteral("Photo"), papers, false});
  EXPECT_EQ(combo->currentIndex(), 0);

  // The same ids under other names (papers are equal by id): the texts follow.
  const QList<PaperSizeModel> renamed = {paper("letter", "US Letter", 216, 279), paper("a4", "ISO A4", 210, 297)};
  selector.setValues({renamed[1], QStringLiteral("Photo"), renamed, false});
  EXPECT_EQ(shown(combo->itemText(0)), QStringLiteral("ISO A4 (21×29 cm)"));
  EXPECT_EQ(shown(combo->itemText(1)), QStringLiteral("US Letter (21×27 cm)"));
  EXPECT_EQ(shown(selector.paperLabel()->text()), QStringLiteral("ISO A4 (21×29 cm)"));
}

// A paper name too long for the panel is cut at its end with an ellipsis, in
// both directions of the panel; its start stays readable.
TEST(PaperSelector, LongNameIsCutAtItsEnd) {
  for (const bool rtl : {true, false}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    QWidget host;
    host.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    host.resize(236, 300);
    auto* selector = new NativePaperSelector({}, [](const PaperSizeModel&) {}, &host);
    selector->setGeometry(0, 0, 236, 300);
    const PaperSizeModel glossy = paper("iso_a4-extra_235.5x322.3mm", "ISO A4 Extra Borderless Photo Glossy", 235, 322);
    selector->setValues({glossy, QStringLiteral("PDF"), {glossy}, false});
    host.show();
    QApplication::processEvents();
    testutil::saveScreenshot(&host, rtl ? QStringLiteral("paper_long_name_rtl") : QStringLiteral("paper_long_name_ltr"));
    QComboBox* combo = selector->dropdown()->comboBox();
    ASSERT_EQ(combo->currentText(), NativePaperSelector::entryText(glossy));
    const QString drawn = shown(selector->dropdown()->shownText());
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("ISO A4 Extra"))) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    EXPECT_LT(combo->fontMetrics().horizontalAdvance(drawn), combo->width() - 20) << drawn.toStdString();
  }
}

// A name cut in the Hebrew chip keeps its order: the cut text closes every
// isolate it opens, and nothing of the cut-off part follows the ellipsis to
// open a run of its own.
TEST(PaperSelector, ACutNameClosesItsIsolatesAndReadsInOrder) {
  QWidget host;
  host.setLayoutDirection(Qt::RightToLeft);
  host.resize(200, 300);
  auto* selector = new NativePaperSelector({}, [](const PaperSizeModel&) {}, &host);
  selector->setGeometry(0, 0, 200, 300);
  const PaperSizeModel a4 = paper("iso_a4_210x297mm", "A4 (210 x 297 mm) (Borderless)", 210, 297);
  selector->setValues({a4, QStringLiteral("PDF"), {a4}, false});
  host.show();
  QApplication::processEvents();
  testutil::saveScreenshot(&host, QStringLiteral("paper_chip_cut_rtl"));

  const QString drawn = selector->paperLabel()->shownText();
  int open = 0;
  for (const QChar c : drawn) {
    if (c == QChar(0x2066) || c == QChar(0x2068)) ++open;
    if (c == QChar(0x2069)) {
      ASSERT_GT(open, 0) << "a closing mark without its isolate";
      --open;
    }
  }
  EXPECT_EQ(open, 0) << "an isolate left open";
  const qsizetype ellipsis = drawn.lastIndexOf(QChar(0x2026));
  ASSERT_GT(ellipsis, 0);
  EXPECT_EQ(drawn.mid(ellipsis + 1), QString(drawn.size() - ellipsis - 1, QChar(0x2069)));
  EXPECT_TRUE(shown(drawn).startsWith(QStringLiteral("A4 ("))) << shown(drawn).toStdString();

  // As the chip lays it out, right to left: the name reads from "A4" on, the ellipsis last.
  QTextLayout layout(drawn, selector->paperLabel()->font());
  QTextOption option;
  option.setTextDirection(Qt::RightToLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(4000);
  layout.endLayout();
  const auto x = [&](qsizetype at) { return line.cursorToX(int(at) + 1); };
  EXPECT_LT(x(drawn.indexOf(QStringLiteral("A4"))), x(drawn.indexOf(QStringLiteral("210"))));
  EXPECT_LT(x(drawn.indexOf(QStringLiteral("210"))), x(ellipsis - 1));
}
