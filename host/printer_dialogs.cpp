#include "host/printer_dialogs.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "host/platform/print_settings_blob.h"
#include "host/platform/print_system.h"
#include "host/platform/printer_dialog.h"

namespace host {
namespace {

using platform::PrintSettings;

int runDialog(HostContext& ctx, QDialog& dialog) { return ctx.runDialog ? ctx.runDialog(dialog) : dialog.exec(); }

size_t bytesChanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
  size_t changed = std::max(before.size(), after.size()) - std::min(before.size(), after.size());
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) changed += before[i] != after[i];
  return changed;
}

}  // namespace

void handlePickPrinterAndPaper(HostContext& ctx, const engine::Value&, std::unique_ptr<engine::MethodResult> result) {
  const platform::PrintSystem cups;
  platform::PrinterDialog dialog(platform::PrinterDialog::Mode::ChoosePrinter, cups.printers(),
                                 [&cups](const std::string& name) { return cups.details(name); }, std::nullopt,
                                 ctx.window);
  if (runDialog(ctx, dialog) != QDialog::Accepted || dialog.selectedPrinter().empty()) {
    result->success();
    return;
  }
  const PrintSettings settings = dialog.settings();
  // The operator's choice becomes this printer's settings for the user; the default printer stays.
  if (!cups.storeOptions(settings.printerName, settings.options))
    std::cerr << "DEBUG: Could not store the settings of " << settings.printerName << std::endl;
  result->success(engine::ValueMap{{"printerName", settings.printerName},
                                   {"printerDisplayName", settings.printerName},
                                   {"devmodeBytes", engine::Bytes(platform::encodePrintSettings(settings))}});
}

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
    if (const engine::Value* bytes = args.find("devmodeBytes"); bytes && bytes->is<engine::Bytes>())
      startBytes = *bytes->getIf<engine::Bytes>();
  } else {
    result->error("INVALID_ARGUMENTS", std::string("Expected printer name or map"));
    return;
  }

  const platform::PrintSystem cups;
  platform::PrinterLookup lookup;
  const auto details = cups.details(printer, &lookup);
  if (!details) {
    if (lookup == platform::PrinterLookup::NoSuchPrinter) {
      result->error("PRINTER_ERROR", std::string("Failed to open printer"));
    } else {
      result->error("DEVMODE_ERROR", std::string("Failed to get current DEVMODE"));
    }
    return;
  }
  if (details->papers.empty()) {
    result->error("DEVMODE_ERROR", std::string("Failed to prompt for DEVMODE"));
    return;
  }

  // The caller's settings are the starting point only when they are readable and for this printer.
  std::optional<PrintSettings> start = platform::decodePrintSettings(startBytes);
  if (start && start->printerName != details->name) start.reset();
  const char* mergeSource = start ? "caller_settings" : "system_default";
  const std::vector<uint8_t> input = start ? startBytes : platform::encodePrintSettings(platform::currentPrintSettings(*details));

  platform::Printer entry{details->name, "", false, true};
  for (const auto& p : cups.printers())
    if (p.name == details->name) entry = p;
  platform::PrinterDialog dialog(platform::PrinterDialog::Mode::PrinterSettings, {entry},
                                 [&details](const std::string&) { return details; }, start, ctx.window);
  if (runDialog(ctx, dialog) != QDialog::Accepted) {
    result->success();
    return;
  }
  const PrintSettings settings = dialog.settings();
  const auto paper = dialog.selectedPaper();
  const std::vector<uint8_t> output = platform::encodePrintSettings(settings);
  const bool stored = cups.storeOptions(settings.printerName, settings.options);

  int width = paper ? paper->widthMm() : 0;
  int height = paper ? paper->lengthMm() : 0;
  const std::string id = paper ? paper->id : std::to_string(width) + "x" + std::to_string(height) + " mm";
  if (width < 1 || height < 1) width = 210, height = 297;
  std::ostringstream debug;
  debug << "inputBytes=" << startBytes.size() << " dmSize=" << output.size() << " mergeSource=" << mergeSource
        << " dialogRet=1 bytesChanged=" << bytesChanged(input, output) << " setPrinterRet=" << (stored ? 1 : 0)
        << " setPrinterErr=" << (stored ? 0 : 1);
  result->success(engine::ValueMap{{"id", id},
                                   {"name", paper ? paper->name : id},
                                   {"width", static_cast<int32_t>(width)},
                                   {"height", static_cast<int32_t>(height)},
                                   {"devmodeBytes", engine::Bytes(output)},
                                   {"debugInfo", debug.str()}});
}

}  // namespace host
