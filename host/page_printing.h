// `printWithLayoutWindows`: page pictures printed as one CUPS job, one per
// sheet, on a worker thread that answers the call itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"
#include "host/platform/pdf_print_job.h"
#include "host/platform/print_system.h"

namespace host {

struct LayoutPrintJob {
  std::shared_ptr<engine::MethodResult> reply;  // answered once, by the worker
  std::vector<std::string> imagePaths;          // in print order
  // The SHA-256 of each page's content when it was made ("" or none: not
  // checked); a page that differs is not printed, and neither is the job.
  std::vector<std::string> pageHashes;
  std::string printerName;                      // empty: the user's default printer
  int paperWidthMm = 0, paperHeightMm = 0;      // 0 when not given
  std::vector<uint8_t> settingsBlob;            // the printer's stored settings; may be empty
  double gammaFactor = 1.0;
  std::string printTag;                         // set on the CUPS job when not empty
};

// The job attribute that carries a print's tag, so that the job can be found
// again by a program that did not learn its number.
inline constexpr const char* kPrintTagAttribute = "stickora-print-tag";

// The sheet a job prints on: the printer's current paper for this user and its orientation.
struct PrintSheet {
  std::string media;  // the `media` option to send; empty when the printer lists no paper
  platform::SheetGeometry geometry;
};
PrintSheet sheetFor(const platform::PrinterDetails& printer);

// The worker: sets up printer and paper, draws the PDF, submits it, answers.
void runLayoutPrintJob(LayoutPrintJob job);

// `printWithLayoutWindows`. An optional "pageHashes" list holds one text per
// image path: the SHA-256 of the page as it was made, "" for no check. A
// page that no longer has it fails the print with PAGE_CHANGED, nothing sent.
void handlePrintWithLayout(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);

// `findPrintJob`: {"printTag": text} → the newest CUPS job of this user with
// that tag as {"jobId", "state", "documents"}, or null when CUPS has none;
// PRINT_SERVER_UNREACHABLE when CUPS cannot be asked.
void handleFindPrintJob(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);

// `cancelEmptyPrintJob`: {"printTag": text} → true when the newest CUPS job
// of this user with that tag was waiting without its document (a program
// ended between creating the job and sending the pages) and is now
// cancelled; false when there is no such job or it has its pages or has
// ended. PRINT_SERVER_UNREACHABLE, or CANCEL_FAILED when CUPS refused.
void handleCancelEmptyPrintJob(HostContext& ctx, const engine::Value& args,
                               std::unique_ptr<engine::MethodResult> result);

}  // namespace host
