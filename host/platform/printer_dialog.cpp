/*
 * Runs a printer dialog whose contents arrive from worker threads while it is already usable. The
 * constructor builds the widgets and asks for the printers; their answer picks one and asks for
 * its details, and those fill the paper, colour and quality boxes and enable OK. Each question
 * takes a new number from question_, and an answer is shown only while its number is current, so a
 * slow reply cannot overwrite a newer choice. details_ is set only while a printer's details are
 * on show, and the getters depend on it.
 */
#include "host/platform/printer_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "base/futures/on_finished.h"

namespace host::platform {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

using Text = PrinterDialog::Text;

// The dialog's texts: Hebrew, then English.
constexpr Text kPrintTitle{"הדפסה", "Print"};
constexpr Text kSettingsTitle{"הגדרות מדפסת", "Printer settings"};
constexpr Text kPrinterLabel{"מדפסת:", "Printer:"};
constexpr Text kPaperLabel{"נייר:", "Paper:"};
constexpr Text kOrientationLabel{"כיוון:", "Orientation:"};
constexpr Text kColourLabel{"צבע:", "Colour:"};
constexpr Text kQualityLabel{"איכות:", "Quality:"};
constexpr Text kPortrait{"לאורך", "Portrait"};
constexpr Text kLandscape{"לרוחב", "Landscape"};
constexpr Text kColour{"צבעוני", "Colour"};
constexpr Text kMonochrome{"שחור לבן", "Black and white"};
constexpr Text kAutomatic{"אוטומטי", "Automatic"};
constexpr Text kDraft{"טיוטה", "Draft"};
constexpr Text kNormal{"רגילה", "Normal"};
constexpr Text kHigh{"גבוהה", "High"};
constexpr Text kOk{"אישור", "OK"};
constexpr Text kCancel{"ביטול", "Cancel"};
constexpr Text kOffline{"לא מחוברת", "Offline"};
constexpr Text kServerSilent{"שרת ההדפסה אינו עונה.", "The print server does not answer."};
constexpr Text kAskingPrinters{"מבקש משרת ההדפסה את המדפסות שלו…", "Asking the print server for its printers…"};
constexpr Text kNoPrinter{"לא מותקנת אף מדפסת.", "No printer is installed."};
constexpr Text kReadingPapers{"קורא את גדלי הנייר של המדפסת…", "Reading the printer's papers…"};
constexpr Text kPrinterSilent{"המדפסת אינה עונה.", "The printer does not answer."};
// A paper: its name (%1) and its size in millimetres (%2).
constexpr Text kPaperItem{"%1 (%2 מ״מ)", "%1 (%2 mm)"};

// A name keeps its own direction inside a line of the other (FIRST STRONG
// ISOLATE ... POP DIRECTIONAL ISOLATE); a size always reads left to right
// (LEFT-TO-RIGHT ISOLATE), so "210 × 297" never shows as "297 × 210".
QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }
QString isolatedLeftToRight(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

// The name of a CUPS value the dialog knows; none for another value, which shows as it is.
const Text* colorModeText(const std::string& mode) {
  if (mode == "color") return &kColour;
  if (mode == "monochrome") return &kMonochrome;
  if (mode == "auto") return &kAutomatic;
  return nullptr;
}

// The digits are IPP's print-quality enum values, in the decimal text that
// PrinterDetails::qualities holds.
const Text* qualityText(const std::string& quality) {
  if (quality == "3") return &kDraft;
  if (quality == "4") return &kNormal;
  if (quality == "5") return &kHigh;
  return nullptr;
}

// A missing key and an empty value look the same to the caller, which is what lets
// currentPrintSettings fall back in both cases.
std::string optionOf(const PrintOptions& options, const std::string& key) {
  const auto it = options.find(key);
  return it == options.end() ? std::string() : it->second;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Reduces a printer's details to one value per setting. The user's own option comes first, then
// the queue's default; for paper, quality and colour, a value the printer does not offer gives way
// to the first one it does.
PrintSettings currentPrintSettings(const PrinterDetails& printer) {
  PrintSettings settings{printer.name, {}};
  auto value = [&](const char* key) {
    const std::string own = optionOf(printer.options, key);
    return own.empty() ? optionOf(printer.defaults, key) : own;
  };
  const Paper* paper = paperNamed(printer, currentMedia(printer));
  // A saved custom or outdated size is not in the list; the first paper stands in for it.
  if (!paper && !printer.papers.empty()) paper = &printer.papers.front();
  // Stores the entry's key even if it was found by its standard keyword, because the paper box is
  // searched by key.
  if (paper) settings.options["media"] = paper->key;
  // Reverse orientations show as their plain forms.
  const std::string orientation = value("orientation-requested");
  // "4" and "5" become "4" (landscape); everything else, "6" and an unset value included, becomes
  // "3" (portrait).
  settings.options.insert_or_assign("orientation-requested",
                                    std::string(orientation == "4" || orientation == "5" ? "4" : "3"));
  for (const char* key : {"print-quality", "print-color-mode"}) {
    const auto& offered = std::string(key) == "print-quality" ? printer.qualities : printer.colorModes;
    std::string v = value(key);
    // With "3" and "5" offered, a wanted "4" turns into "3". If nothing is offered, v ends up
    // empty and the key is left out.
    if (!contains(offered, v)) v = offered.empty() ? std::string() : offered.front();
    if (!v.empty()) settings.options[key] = v;
  }
  return settings;
}

// Loading starts as the last step, because it writes to the widgets and relies on the layout and
// connections made before it.
PrinterDialog::PrinterDialog(Mode mode, Language language, Source source, QThreadPool* workers,
                             std::chrono::milliseconds limit, const std::optional<PrintSettings>& start,
                             QWidget* parent)
    : QDialog(parent),
      mode_(mode),
      language_(language),
      source_(std::move(source)),
      workers_(workers),
      limit_(limit),
      start_(start),
      printerBox_(new QComboBox(this)),
      statusLabel_(new QLabel(this)),
      busyBar_(new QProgressBar(this)),
      paperBox_(new QComboBox(this)),
      orientationBox_(new QComboBox(this)),
      colorBox_(new QComboBox(this)),
      qualityBox_(new QComboBox(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setLayoutDirection(language == Language::Hebrew ? Qt::RightToLeft : Qt::LeftToRight);
  setWindowTitle(translated(mode == Mode::ChoosePrinter ? kPrintTitle : kSettingsTitle));
  buttons_->button(QDialogButtonBox::Ok)->setText(translated(kOk));
  buttons_->button(QDialogButtonBox::Cancel)->setText(translated(kCancel));
  printerBox_->setObjectName(QStringLiteral("printer"));
  statusLabel_->setObjectName(QStringLiteral("status"));
  busyBar_->setObjectName(QStringLiteral("busy"));
  paperBox_->setObjectName(QStringLiteral("paper"));
  orientationBox_->setObjectName(QStringLiteral("orientation"));
  colorBox_->setObjectName(QStringLiteral("colour"));
  qualityBox_->setObjectName(QStringLiteral("quality"));
  statusLabel_->setWordWrap(true);
  busyBar_->setRange(0, 0);  // moves without a known end
  busyBar_->setTextVisible(false);
  busyBar_->setMaximumHeight(6);
  paperBox_->setMinimumContentsLength(28);
  paperBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  printerBox_->setMinimumContentsLength(20);

  // The second argument is the CUPS value: selectData searches for it and settings() returns it,
  // while the label is only for show.
  orientationBox_->addItem(translated(kPortrait), QStringLiteral("3"));
  orientationBox_->addItem(translated(kLandscape), QStringLiteral("4"));

  auto* form = new QFormLayout;
  form->addRow(translated(kPrinterLabel), printerBox_);
  form->addRow(QString(), statusLabel_);
  form->addRow(QString(), busyBar_);
  form->addRow(translated(kPaperLabel), paperBox_);
  form->addRow(translated(kOrientationLabel), orientationBox_);
  form->addRow(translated(kColourLabel), colorBox_);
  form->addRow(translated(kQualityLabel), qualityBox_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons_);
  // Cancel is never held up: it closes at once, whatever is still being asked.
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Fires for the user's choices; showPrinters blocks it while it fills the box.
  connect(printerBox_, &QComboBox::currentIndexChanged, this, &PrinterDialog::showPrinter);
  loadPrinters();
}

QString PrinterDialog::translated(const Text& text) const {
  return QString::fromUtf8(language_ == Language::Hebrew ? text.hebrew : text.english);
}

QString PrinterDialog::paperText(const Paper& paper) const {
  const QString size = QStringLiteral("%1 × %2").arg(paper.widthMm()).arg(paper.lengthMm());
  // The two-argument arg() fills both places in one pass, so a paper name that happens to contain
  // "%2" stays as it is. Sizes come rounded: a width of 20990 shows as 210.
  return translated(kPaperItem).arg(isolated(q(paper.name)), isolatedLeftToRight(size));
}

// Puts the dialog into its waiting state and returns the number the answer must still match when
// it arrives.
int PrinterDialog::beginQuestion(const QString& text) {
  const int question = ++question_;
  busy_ = true;
  statusLabel_->setText(text);
  statusLabel_->setVisible(true);
  busyBar_->setVisible(true);
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
  // The orientation box stays enabled, since its two entries do not depend on the printer. The
  // printer box is left alone too, so another printer can be chosen while papers are being read.
  for (QComboBox* box : {paperBox_, colorBox_, qualityBox_}) box->setEnabled(false);
  // The limit ends only the waiting: the worker goes on, and its answer comes too late to be
  // shown. With this as context, the timer does nothing once the dialog is destroyed.
  QTimer::singleShot(limit_, this, [this, question] {
    if (isCurrent(question)) showProblem(translated(kServerSilent));
  });
  return question;
}

// Ends the current question with a message, for a time-out as well as for an answer without usable
// content. OK stays disabled until some printer's details arrive.
void PrinterDialog::showProblem(const QString& text) {
  ++question_;  // a late answer is dropped
  busy_ = false;
  busyBar_->setVisible(false);
  statusLabel_->setText(text);
  statusLabel_->setVisible(true);
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
}

// The worker gets a copy of the source function and no pointer to the dialog, so it may still be
// running after the dialog is gone. A source without that function gives none, which shows as a
// silent server.
void PrinterDialog::loadPrinters() {
  const int question = beginQuestion(translated(kAskingPrinters));
  printerBox_->setEnabled(false);
  // The continuation runs on this dialog's thread, and not at all once the dialog is gone.
  const QFuture<std::optional<std::vector<Printer>>> asking =
      QtConcurrent::run(workers_, [ask = source_.printers] { return ask ? ask() : std::nullopt; });
  base::onFinished(asking, this, [this, question](const QFuture<std::optional<std::vector<Printer>>>& printers) {
    if (isCurrent(question)) showPrinters(printers.result());
  });
}

// No value means the server did not answer; an empty list is a real answer and leads to the "no
// printer" text through showPrinter(-1).
void PrinterDialog::showPrinters(const std::optional<std::vector<Printer>>& printers) {
  busy_ = false;
  busyBar_->setVisible(false);
  if (!printers) {
    showProblem(translated(kServerSilent));
    return;
  }
  printers_ = *printers;
  // In this mode the dialog is about a single printer, the first one given.
  if (mode_ == Mode::PrinterSettings && printers_.size() > 1) printers_.resize(1);
  int initial = 0;
  {
    // Clearing, filling and selecting all change the current index, and each change would start a
    // question of its own. The block ends before the one explicit showPrinter call below.
    const QSignalBlocker quiet(printerBox_);
    printerBox_->clear();
    for (size_t i = 0; i < printers_.size(); ++i) {
      const Printer& printer = printers_[i];
      printerBox_->addItem(q(printer.name), q(printer.name));
      // Without a marked default the first printer is selected.
      if (mode_ == Mode::ChoosePrinter && printer.isDefault) initial = static_cast<int>(i);
    }
    printerBox_->setCurrentIndex(printers_.empty() ? -1 : initial);
  }
  printerBox_->setEnabled(mode_ == Mode::ChoosePrinter && printers_.size() > 1);
  showPrinter(printers_.empty() ? -1 : initial);
}

// A value the box does not hold leaves the selection as it was. showDetails builds on this when it
// applies two sets of options one after the other.
void PrinterDialog::selectData(QComboBox* box, const std::string& value) {
  const int index = box->findData(q(value));
  if (index >= 0) box->setCurrentIndex(index);
}

// Empties everything that belongs to the previous printer before asking about the new one, so
// selectedPrinter() and selectedPaper() return nothing while the answer is pending.
void PrinterDialog::showPrinter(int index) {
  details_.reset();
  paperBox_->clear();
  colorBox_->clear();
  qualityBox_->clear();
  if (index < 0 || index >= static_cast<int>(printers_.size())) {
    // No question follows here, but a new number is still taken, so that an answer already under
    // way is dropped.
    ++question_;
    busy_ = false;
    busyBar_->setVisible(false);
    statusLabel_->setText(translated(kNoPrinter));
    statusLabel_->setVisible(true);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);
    return;
  }
  const int question = beginQuestion(translated(kReadingPapers));
  // The name is copied into the task, because the worker must not read printers_ while this thread
  // may change it.
  const QFuture<std::optional<PrinterDetails>> asking =
      QtConcurrent::run(workers_, [ask = source_.details, name = printers_[index].name] {
        return ask ? ask(name) : std::nullopt;
      });
  base::onFinished(asking, this, [this, question, index](const QFuture<std::optional<PrinterDetails>>& details) {
    if (isCurrent(question)) showDetails(index, details.result());
  });
}

// Fills the boxes from an answer that is still current. index refers to printers_, which has the
// same order as the printer box.
void PrinterDialog::showDetails(int index, std::optional<PrinterDetails> details) {
  busy_ = false;
  busyBar_->setVisible(false);
  const Printer& printer = printers_[index];
  QString status = printer.description.empty() ? QString() : isolated(q(printer.description));
  if (!printer.isOnline) status += (status.isEmpty() ? QString() : QStringLiteral(" — ")) + translated(kOffline);
  details_ = std::move(details);
  // A printer without papers is handled like one that did not answer, so later code can count on
  // at least one paper whenever details_ is set.
  if (!details_ || details_->papers.empty()) {
    details_.reset();
    showProblem(translated(kPrinterSilent));
    return;
  }
  statusLabel_->setText(status);
  statusLabel_->setVisible(!status.isEmpty());

  // Items are added in the order of details_->papers, because selectedPaper() uses the box's index
  // to look up the paper.
  for (size_t i = 0; i < details_->papers.size(); ++i) {
    const Paper& paper = details_->papers[i];
    paperBox_->addItem(paperText(paper), q(paper.key));
  }
  // The papers arrive after the dialog is shown: the box, and with it the
  // dialog, widens to the longest of them, so that none is cut
  // ("Envelope Monarch (Borderless)").
  paperBox_->setMinimumWidth(paperBox_->sizeHint().width());
  for (const auto& mode : details_->colorModes) {
    const Text* known = colorModeText(mode);
    colorBox_->addItem(known ? translated(*known) : q(mode), q(mode));
  }
  for (const auto& quality : details_->qualities) {
    const Text* known = qualityText(quality);
    qualityBox_->addItem(known ? translated(*known) : q(quality), q(quality));
  }
  paperBox_->setEnabled(true);
  // With a single choice there is nothing to pick, but the box still shows it and settings() still
  // returns it.
  colorBox_->setEnabled(colorBox_->count() > 1);
  qualityBox_->setEnabled(qualityBox_->count() > 1);

  // The printer's settings as this user has them, then the given starting
  // point where it names something this printer offers.
  auto show = [this](const PrintOptions& options) {
    if (options.count("media")) selectData(paperBox_, optionOf(options, "media"));
    if (options.count("orientation-requested")) {
      const std::string orientation = optionOf(options, "orientation-requested");
      // The box has only the two plain orientations, so reverse landscape, "5", selects "4" here
      // as well.
      selectData(orientationBox_, orientation == "4" || orientation == "5" ? "4" : "3");
    }
    if (options.count("print-color-mode")) selectData(colorBox_, optionOf(options, "print-color-mode"));
    if (options.count("print-quality")) selectData(qualityBox_, optionOf(options, "print-quality"));
  };
  // The order matters: the later call overrides the earlier one, and a value this printer lacks
  // leaves the earlier choice standing.
  show(currentPrintSettings(*details_).options);
  // A starting point saved for one printer is ignored when another is on show.
  if (start_ && start_->printerName == printer.name) show(start_->options);
  // The one place that enables OK, so the dialog cannot be accepted through that button before a
  // printer and a paper are known.
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(true);
}

// Empty while details are pending or after a failure, even though the box may already show a name.
std::string PrinterDialog::selectedPrinter() const {
  return details_ ? printerBox_->currentData().toString().toStdString() : std::string();
}

std::optional<Paper> PrinterDialog::selectedPaper() const {
  const int index = paperBox_->currentIndex();
  if (!details_ || index < 0 || index >= static_cast<int>(details_->papers.size())) return std::nullopt;
  return details_->papers[index];
}

// Orientation is always present. Paper, colour and quality are left out when there is nothing
// selected, as for a printer that offers no colour modes.
PrintSettings PrinterDialog::settings() const {
  PrintSettings out;
  out.printerName = selectedPrinter();
  if (const auto paper = selectedPaper()) out.options["media"] = paper->key;
  out.options["orientation-requested"] = orientationBox_->currentData().toString().toStdString();
  if (colorBox_->currentIndex() >= 0) out.options["print-color-mode"] = colorBox_->currentData().toString().toStdString();
  if (qualityBox_->currentIndex() >= 0) out.options["print-quality"] = qualityBox_->currentData().toString().toStdString();
  return out;
}

}  // namespace host::platform
