/*
 * Runs the two print dialogs and answers the channel with the settings chosen in them. The printer
 * chooser puts its questions to the print server while it is open; the paper dialog opens only
 * after a worker has looked the printer up, and is fed answers already held. In both, an accepted
 * choice is copied out of the dialog, stored on the Ordered lane and only then sent as the reply.
 * A dismissed dialog answers success with no value, which callers must tell apart from an error.
 */
#include "host/printer_dialogs.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iostream>
#include <sstream>

#include "base/futures/on_finished.h"
#include "host/host_workers.h"
#include "host/platform/print_settings_blob.h"
#include "host/platform/print_system.h"
#include "host/platform/printer_dialog.h"

namespace host {
namespace {

using platform::PrintSettings;

// A runDialog set in the context takes the place of the dialog's own modal loop; it must return a
// QDialog result code, since callers compare with Accepted.
int runDialog(HostContext& ctx, QDialog& dialog) { return ctx.runDialog ? ctx.runDialog(dialog) : dialog.exec(); }

// Counts the difference in length plus the positions that differ in the common part: {1, 2, 3}
// against {1, 9} gives 1 + 1 = 2.
size_t bytesChanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  size_t changed = std::max(before.size(), after.size()) - std::min(before.size(), after.size());
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) changed += before[i] != after[i];
  return changed;
}

// The interface's language, which the application names as "he" or "en" under
// `language`; without it the dialog speaks English.
platform::PrinterDialog::Language languageOf(const engine::Value& args) {
  const engine::Value* language = args.find("language");
  const std::string* code = language ? language->getIf<std::string>() : nullptr;
  return code && *code == "he" ? platform::PrinterDialog::Language::Hebrew : platform::PrinterDialog::Language::English;
}

}  // namespace

void handlePickPrinterAndPaper(HostContext& ctx, const engine::Value& args,
                               std::unique_ptr<engine::MethodResult> result) {
  // Copied out so that the questions, which run on worker threads, hold their own limit and do not
  // reach into ctx.
  const auto limit = ctx.printerDialogLimit;
  platform::PrinterDialog::Source server;
  server.printers = [limit] { return platform::PrintSystem(limit).printerList(); };
  server.details = [limit](const std::string& name) { return platform::PrintSystem(limit).details(name); };
  platform::PrinterDialog dialog(platform::PrinterDialog::Mode::ChoosePrinter, languageOf(args), std::move(server),
                                 &ctx.workers->pool(HostWorkers::Lane::Parallel), limit, std::nullopt, ctx.window);
  // Accepting with no printer to choose counts as a dismissal, so no settings are stored under an
  // empty name.
  if (runDialog(ctx, dialog) != QDialog::Accepted || dialog.selectedPrinter().empty()) {
    result->success();
    return;
  }
  // The operator's choice becomes this printer's settings for the user (the
  // default printer stays), in order with the other changes of settings.
  std::shared_ptr<engine::MethodResult> pending(std::move(result));
  // The settings are read here, on the dialog's thread, because the dialog is a local that is gone
  // once this function returns. The shared result stays alive until the worker has answered.
  ctx.workers->run(HostWorkers::Lane::Ordered, [settings = dialog.settings(), pending] {
    // A failed store is only logged: the reply still carries the choice, so the caller can use the
    // returned bytes.
    if (!platform::PrintSystem().storeOptions(settings.printerName, settings.options))
      std::cerr << "DEBUG: Could not store the settings of " << settings.printerName << std::endl;
    pending->success(engine::ValueMap{{"printerName", settings.printerName},
                                      {"printerDisplayName", settings.printerName},
                                      {"devmodeBytes", engine::Bytes(platform::encodePrintSettings(settings))}});
  });
}

namespace {

// What pickPaperSizeWindows learns of the printer before its dialog opens.
struct PrinterLookupResult {
  // Tells why details is empty, and so which error is answered; it has no use once details is
  // filled.
  platform::PrinterLookup lookup = platform::PrinterLookup::NoSuchPrinter;
  std::optional<platform::PrinterDetails> details;
  // The single entry that the settings dialog lists.
  platform::Printer entry;
};

// Second half of handlePickPaperSize, run once the lookup has finished. It answers on every path:
// at once for an error or a dismissal, otherwise from the Ordered lane after the settings are
// stored.
void showPaperSizeDialog(HostContext& ctx, const PrinterLookupResult& found, const engine::Bytes& startBytes,
                         std::shared_ptr<engine::MethodResult> result) {
  if (!found.details) {
    if (found.lookup == platform::PrinterLookup::NoSuchPrinter) {
      result->error("PRINTER_ERROR", std::string("Failed to open printer"));
    } else {
      result->error("DEVMODE_ERROR", std::string("Failed to get current DEVMODE"));
    }
    return;
  }
  const platform::PrinterDetails& details = *found.details;
  // Without papers there is nothing to choose, so the call fails before a dialog is shown.
  if (details.papers.empty()) {
    result->error("DEVMODE_ERROR", std::string("Failed to prompt for DEVMODE"));
    return;
  }

  // The caller's settings are the starting point only when they are readable and for this printer.
  std::optional<PrintSettings> start = platform::decodePrintSettings(startBytes);
  // Settings made for another queue are dropped, since their options need not exist on this one;
  // the dialog then starts from this user's current settings.
  if (start && start->printerName != details.name) start.reset();
  // Points to a string literal, so the worker can still read it after this function has returned.
  const char* mergeSource = start ? "caller_settings" : "system_default";
  // The baseline for bytesChanged: the same settings the dialog starts from, encoded, so that the
  // count reflects what the operator changed.
  const std::vector<uint8_t> input = start ? startBytes : platform::encodePrintSettings(platform::currentPrintSettings(details));

  // Everything is known already: the dialog's questions answer at once.
  platform::PrinterDialog::Source known;
  // Both answers capture copies, so they do not depend on the lifetime of found while the dialog's
  // workers call them.
  known.printers = [entry = found.entry] { return std::optional<std::vector<platform::Printer>>({entry}); };
  known.details = [details](const std::string&) { return std::optional<platform::PrinterDetails>(details); };
  platform::PrinterDialog dialog(platform::PrinterDialog::Mode::PrinterSettings,
                                 platform::PrinterDialog::Language::English, std::move(known),
                                 &ctx.workers->pool(HostWorkers::Lane::Parallel), ctx.printerDialogLimit, start,
                                 ctx.window);
  if (runDialog(ctx, dialog) != QDialog::Accepted) {
    result->success();
    return;
  }
  // Settings and paper are taken before the dialog is destroyed; the worker sees only these
  // copies.
  const PrintSettings settings = dialog.settings();
  const auto paper = dialog.selectedPaper();
  ctx.workers->run(HostWorkers::Lane::Ordered, [settings, paper, input, mergeSource, given = startBytes.size(),
                                                result] {
    const std::vector<uint8_t> output = platform::encodePrintSettings(settings);
    const bool stored = platform::PrintSystem().storeOptions(settings.printerName, settings.options);
    int width = paper ? paper->widthMm() : 0;
    int height = paper ? paper->lengthMm() : 0;
    const std::string id = paper ? paper->id : std::to_string(width) + "x" + std::to_string(height) + " mm";
    // One unusable side replaces both, so the reply never mixes a real side with a default one:
    // 100 x 0 becomes 210 x 297, which is A4.
    if (width < 1 || height < 1) width = 210, height = 297;
    std::ostringstream debug;
    // inputBytes is the size of what the caller sent, even when it was not used: bytes for another
    // printer still show their size here, beside mergeSource=system_default.
    debug << "inputBytes=" << given << " dmSize=" << output.size() << " mergeSource=" << mergeSource
          << " dialogRet=1 bytesChanged=" << bytesChanged(input, output) << " setPrinterRet=" << (stored ? 1 : 0)
          << " setPrinterErr=" << (stored ? 0 : 1);
    // The reply is a success even when storing failed; only setPrinterRet=0 in debugInfo shows it.
    result->success(engine::ValueMap{{"id", id},
                                     {"name", paper ? paper->name : id},
                                     {"width", static_cast<int32_t>(width)},
                                     {"height", static_cast<int32_t>(height)},
                                     {"devmodeBytes", engine::Bytes(output)},
                                     {"debugInfo", debug.str()}});
  });
}

}  // namespace

// Takes either a bare printer name or a map with printerName and optional devmodeBytes. Arguments
// are checked before any work is queued, so a malformed call is answered at once.
void handlePickPaperSize(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result) {
  std::string printer;
  engine::Bytes startBytes;
  if (const auto* text = args.getIf<std::string>()) {
    if (text->empty()) {
      result->error("INVALID_ARGUMENTS", std::string("Empty printer name"));
      return;
    }
    printer = *text;
  } else if (args.is<engine::ValueMap>()) {
    const engine::Value* name = args.find("printerName");
    if (!name) {
      result->error("INVALID_ARGUMENTS", std::string("Missing printerName"));
      return;
    }
    if (!name->is<std::string>() || name->getIf<std::string>()->empty()) {
      result->error("INVALID_ARGUMENTS", std::string("printerName must be a non-empty string"));
      return;
    }
    printer = *name->getIf<std::string>();
    // Missing bytes, or a value of another type, are no error: startBytes stays empty.
    if (const engine::Value* bytes = args.find("devmodeBytes"); bytes && bytes->is<engine::Bytes>())
      startBytes = *bytes->getIf<engine::Bytes>();
  } else {
    result->error("INVALID_ARGUMENTS", std::string("Expected printer name or map"));
    return;
  }

  // The printer is looked up on a worker; its dialog then opens on this thread.
  std::shared_ptr<engine::MethodResult> pending(std::move(result));
  const auto limit = ctx.printerDialogLimit;
  const QFuture<PrinterLookupResult> lookingUp =
      QtConcurrent::run(&ctx.workers->pool(HostWorkers::Lane::Parallel), [printer, limit] {
        const platform::PrintSystem cups(limit);
        PrinterLookupResult found;
        // Fills lookup as well, which later selects between PRINTER_ERROR and DEVMODE_ERROR.
        found.details = cups.details(printer, &found.lookup);
        if (found.details) {
          // Stands in when the printer list has no entry of this name, so the dialog still has one
          // printer to show.
          found.entry = {found.details->name, "", false, true};
          for (const auto& p : cups.printers())
            if (p.name == found.details->name) found.entry = p;
        }
        return found;
      });
  // The callback holds ctx by reference, so the context must outlive the lookup; the bytes and the
  // result are held by copy, as this function returns before the lookup ends.
  base::onFinished(lookingUp, QCoreApplication::instance(),
                   [&ctx, startBytes, pending](const QFuture<PrinterLookupResult>& found) {
                     showPaperSizeDialog(ctx, found.result(), startBytes, pending);
                   });
}

}  // namespace host
