/*
 * Makes a printer the default and stores its paper choice, working from the printer's own paper
 * list. The channel handler tries the default printer first, then the paper by name or by size,
 * and reports the two outcomes separately. Both paper routes fetch the printer's details, search
 * its papers and pass the resulting media keyword to storeOptions. The search functions return
 * pointers into the list they are given, so the details must stay alive while a result is in use.
 */
#include "host/default_printer.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "host/platform/print_settings_blob.h"
#include "host/print_arguments.h"

namespace host {
namespace {

using platform::Paper;

QString q(const std::string& s) { return QString::fromStdString(s); }

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return q(a).compare(q(b), Qt::CaseInsensitive) == 0;
}

void listPapers(const std::vector<Paper>& papers) {
  std::cerr << "DEBUG: Available papers for printer:" << std::endl;
  for (size_t i = 0; i < papers.size(); ++i) {
    const Paper& p = papers[i];
    std::cerr << "DEBUG:   [" << i << "] " << p.key << " '" << p.name << "' " << p.width << "x" << p.length
              << " (1/100 mm)" << std::endl;
  }
}

}  // namespace

// The difference is the sum of both sides' deviations in millimetres, taken for the sheet as given
// and turned, and the smaller one counts. A 297x210 request fits a 210x297 paper with 0; 210x297
// against 216x279 gives 6 + 18 = 24 and is refused.
const Paper* findPaperBySize(const std::vector<Paper>& papers, int widthMm, int heightMm) {
  std::cerr << "DEBUG: Looking for paper " << widthMm << "x" << heightMm << "mm in " << papers.size() << " papers"
            << std::endl;
  const Paper* found = nullptr;
  long best = std::numeric_limits<int32_t>::max();
  for (const Paper& paper : papers) {
    const long pw = paper.widthMm(), ph = paper.lengthMm();
    const long straight = std::labs(pw - widthMm) + std::labs(ph - heightMm);
    const long turned = std::labs(pw - heightMm) + std::labs(ph - widthMm);
    const long difference = std::min(straight, turned);
    // Strictly smaller, so the first of equally close papers wins; 10 is the largest sum accepted.
    if (difference < best && difference <= 10) {
      best = difference;
      found = &paper;
    }
  }
  if (!found) std::cerr << "DEBUG: No matching paper found!" << std::endl;
  return found;
}

// Goes from strict to loose with a full pass over the list per step, so an exact id anywhere beats
// a looser match nearer the front.
const Paper* findPaperByName(const std::vector<Paper>& papers, const std::string& request) {
  // Every name contains the empty text, so it would count as a match in the partial search below.
  if (request.empty()) return nullptr;
  for (const Paper& p : papers)
    if (p.id == request) return &p;
  for (const Paper& p : papers)
    if (p.key == request) return &p;
  for (const Paper& p : papers)
    if (p.name == request) return &p;
  for (const Paper& p : papers)
    if (sameIgnoringCase(p.id, request) || sameIgnoringCase(p.name, request)) return &p;
  // The size taken from the name is in 1/100 mm and is rounded to whole millimetres: 21590 becomes
  // 216. When no paper is near that size, the search goes on.
  if (const auto size = platform::mediaSizeFromName(request)) {
    if (const Paper* p = findPaperBySize(papers, static_cast<int>(std::lround(size->width / 100.0)),
                                         static_cast<int>(std::lround(size->length / 100.0))))
      return p;
  }
  // A part of a name only when it names one paper: "A4" must never become "A4 Small".
  const Paper* only = nullptr;
  for (const Paper& p : papers) {
    if (!q(p.name).contains(q(request), Qt::CaseInsensitive) && !q(p.id).contains(q(request), Qt::CaseInsensitive))
      continue;
    // A second match makes the request ambiguous, so no paper is returned rather than the first.
    if (only) return nullptr;
    only = &p;
  }
  return only;
}

bool setPrinterPaperByName(const platform::PrintSystem& cups, const std::string& printer,
                           const std::string& paperName) {
  std::cerr << "DEBUG: SetPrinterPaperSize called - printer: " << printer << ", paper: " << paperName << std::endl;
  const auto details = cups.details(printer);
  if (!details) {
    std::cerr << "DEBUG: OpenPrinter failed for " << printer << std::endl;
    return false;
  }
  if (details->papers.empty()) {
    std::cerr << "DEBUG: No paper sizes found for printer" << std::endl;
    return false;
  }
  listPapers(details->papers);
  const Paper* paper = findPaperByName(details->papers, paperName);
  if (!paper) {
    std::cerr << "DEBUG: Paper '" << paperName << "' not found" << std::endl;
    return false;
  }
  std::cerr << "DEBUG: Found paper '" << paper->name << "' (" << paper->key << ")" << std::endl;
  // Passes the media option alone; unlike the size route, this one gives no orientation.
  return cups.storeOptions(printer, {{"media", paper->key}});
}

bool setPrinterPaperBySize(const platform::PrintSystem& cups, const std::string& printer, int widthMm,
                           int heightMm, std::span<const uint8_t> savedSettings) {
  if (printer.empty()) return false;
  std::cerr << "DEBUG: SetPrinterPaperSize called - printer: " << printer << ", paper: " << widthMm << "x"
            << heightMm << "mm, savedDevmode: " << savedSettings.size() << " bytes" << std::endl;
  const auto details = cups.details(printer);
  if (!details) {
    std::cerr << "DEBUG: Failed to open printer" << std::endl;
    return false;
  }
  platform::PrintOptions options;
  // Saved options serve as the base only if they decode and name this same printer; otherwise the
  // base is empty and the paper is still set.
  if (!savedSettings.empty()) {
    const auto saved = platform::decodePrintSettings(savedSettings);
    if (!saved) {
      std::cerr << "DEBUG: Saved DEVMODE corrupted, falling back to defaults" << std::endl;
    } else if (saved->printerName != details->name) {
      std::cerr << "DEBUG: Saved DEVMODE belongs to printer '" << saved->printerName << "', falling back to defaults"
                << std::endl;
    } else {
      options = saved->options;
    }
  }
  std::string media;
  if (const Paper* paper = findPaperBySize(details->papers, widthMm, heightMm)) {
    media = paper->key;
    std::cerr << "DEBUG: Found paper ID: " << media << std::endl;
  } else {
    // The sheet as the printer feeds it: short side first; the orientation says how it lies.
    const int shortSide = std::min(widthMm, heightMm) * 100, longSide = std::max(widthMm, heightMm) * 100;
    // A 300x200 mm request is checked as 20000 by 30000 in 1/100 mm. A printer without a fitting
    // custom range ends here, before anything is stored.
    if (!details->customSizes || !details->customSizes->contains(shortSide, longSide)) {
      std::cerr << "DEBUG: No matching paper and no custom size on this printer" << std::endl;
      return false;
    }
    media = platform::customMediaKeyword(shortSide, longSide);
    std::cerr << "DEBUG: No matching paper ID found, using " << media << std::endl;
  }
  // A square sheet counts as portrait.
  const bool landscape = widthMm > heightMm;
  // Set after the saved options are taken over, so that this paper and orientation replace the
  // ones saved there.
  options["media"] = media;
  options.insert_or_assign("orientation-requested", std::string(landscape ? "4" : "3"));
  std::cerr << "DEBUG: Setting dmOrientation=" << (landscape ? "Landscape" : "Portrait") << std::endl;
  const bool stored = cups.storeOptions(printer, options);
  std::cerr << "DEBUG: Printer settings " << (stored ? "saved" : "NOT saved") << std::endl;
  return stored;
}

void handleSetDefaultPrinterAndPaper(HostContext&, const engine::Value& args,
                                     std::unique_ptr<engine::MethodResult> result) {
  if (!args.is<engine::ValueMap>()) {
    result->error("INVALID_ARGUMENTS", std::string("Expected map of arguments"));
    return;
  }
  const engine::Value* nameValue = args.find("printerName");
  if (!nameValue || !nameValue->is<std::string>()) {
    result->error("INVALID_ARGUMENTS", std::string("Missing printerName"));
    return;
  }
  const std::string printer = *nameValue->getIf<std::string>();
  const platform::PrintSystem cups;
  // An empty name skips makeDefault, and a failure here does not stop the paper step.
  const bool printerSet = !printer.empty() && cups.makeDefault(printer);

  bool paperSet = false;
  const engine::Value* paperName = args.find("paperName");
  const engine::Value* paperSize = args.find("paperSize");
  // A paperName text takes precedence: when it matches no paper, paperSize is not tried.
  if (paperName && paperName->is<std::string>()) {
    std::cerr << "DEBUG: SetDefaultPrinterAndPaper - paperName: " << *paperName->getIf<std::string>() << std::endl;
    paperSet = setPrinterPaperByName(cups, printer, *paperName->getIf<std::string>());
  } else if (paperSize && paperSize->is<engine::ValueMap>()) {
    const int width = readMillimetres(paperSize->find("width"));
    const int height = readMillimetres(paperSize->find("height"));
    // A side below 1 mm leaves paperSet false. The empty settings mean that no saved options are
    // carried over.
    if (width >= 1 && height >= 1) paperSet = setPrinterPaperBySize(cups, printer, width, height, {});
  }
  // The reply is a success even when both flags are false, so the caller has to read them.
  result->success(engine::ValueMap{{"printerSet", printerSet}, {"paperSet", paperSet}});
}

}  // namespace host
