/*
 * Answers the channel's questions about printers: the list, the default one, the papers of one and
 * whether one is paused. Each handler asks a fresh PrintSystem within the call and answers before
 * it returns, so no state is shared between calls. The small value builders at the top keep the
 * reply maps in one shape for the handlers that use them.
 */
#include "host/printers.h"

namespace host {
namespace {

// Every printer answers these three; its real papers come from the capabilities query.
engine::Value fixedPaperNames() { return engine::ValueList{"A4", "Letter", "4x6"}; }

// The queue name serves as the display name too, so a caller can pass either back as printerName.
engine::Value printerValue(const std::string& name, bool isDefault, bool isOnline, const std::string& description) {
  return engine::ValueMap{{"name", name},
                          {"displayName", name},
                          {"isDefault", isDefault},
                          {"isOnline", isOnline},
                          {"description", description},
                          {"supportedPaperSizes", fixedPaperNames()}};
}

// The paper map of the capabilities reply. `isDefault` marks the paper the
// queue prints on when nothing is chosen (the user's lpoptions, else the
// queue's own default), so a new profile starts on it.
engine::Value paperValue(const platform::Paper& paper, bool isDefault) {
  return engine::ValueMap{{"id", paper.id},
                          {"name", paper.name},
                          {"width", static_cast<int32_t>(paper.widthMm())},
                          {"height", static_cast<int32_t>(paper.lengthMm())},
                          {"isDefault", isDefault}};
}

}  // namespace

void handleGetPrinters(HostContext&, const engine::Value&, std::unique_ptr<engine::MethodResult> result) {
  engine::ValueList list;
  for (const auto& printer : platform::PrintSystem().printers())
    list.push_back(printerValue(printer.name, printer.isDefault, printer.isOnline, printer.description));
  result->success(std::move(list));
}

void handleGetDefaultPrinter(HostContext&, const engine::Value&, std::unique_ptr<engine::MethodResult> result) {
  const auto name = platform::PrintSystem().defaultPrinter();
  // Having no default printer is an ordinary answer, success with no value, rather than an error.
  if (!name) {
    result->success();
    return;
  }
  result->success(printerValue(*name, true, true, "Default system printer"));
}

void handleGetPrinterCapabilities(HostContext&, const engine::Value& args,
                                  std::unique_ptr<engine::MethodResult> result) {
  const engine::Value* name = args.find("printerName");
  if (!name || !name->is<std::string>() || name->getIf<std::string>()->empty()) {
    result->error("INVALID_ARGUMENTS", std::string("Printer name is required"));
    return;
  }
  // Left unset here and read only after details() has given nothing, when it selects the error
  // text.
  platform::PrinterLookup lookup;
  const auto details = platform::PrintSystem().details(*name->getIf<std::string>(), &lookup);
  if (!details) {
    result->error("PRINTER_ERROR", std::string(lookup == platform::PrinterLookup::NoSuchPrinter
                                                   ? "Failed to open printer"
                                                   : "Failed to get DEVMODE"));
    return;
  }
  if (details->papers.empty()) {
    result->error("PRINTER_ERROR", std::string("No paper sizes available"));
    return;
  }
  // The loop below finds the default paper by comparing addresses with this pointer, so details
  // must stay in place until the loop ends. A null pointer matches no paper, and then none is
  // marked as default.
  const platform::Paper* current = platform::paperNamed(*details, platform::currentMedia(*details));
  engine::ValueList papers;
  // Must iterate by reference: a copy would have an address of its own and never equal current.
  for (const auto& paper : details->papers) {
    // Papers without a usable size in whole millimetres are left out, for example 210 x 0. The
    // reply can therefore be an empty list, or lack a default when the current paper is among
    // those dropped.
    if (paper.widthMm() <= 0 || paper.lengthMm() <= 0) continue;
    papers.push_back(paperValue(paper, &paper == current));
  }
  result->success(engine::ValueMap{{"supportedPaperSizes", std::move(papers)}});
}

void handleGetPrinterState(HostContext&, const engine::Value& args, std::unique_ptr<engine::MethodResult> result) {
  const engine::Value* name = args.find("printerName");
  // A missing name or one that is not a text becomes empty, which matches no printer below and
  // gives found=false instead of an error.
  const std::string printer = name && name->is<std::string>() ? *name->getIf<std::string>() : std::string();
  // printerList() tells a server that did not answer from one with no printers; without that
  // difference an outage would be reported as found=false.
  const auto printers = platform::PrintSystem().printerList();
  if (!printers) {
    result->error("PRINT_SERVER_UNREACHABLE", std::string("The CUPS print server cannot be reached"));
    return;
  }
  bool found = false;
  bool paused = false;
  for (const auto& p : *printers) {
    if (printer.empty() || p.name != printer) continue;
    found = true;
    paused = p.isPaused;
  }
  // paused has meaning only when found is true; for an unknown printer both are false.
  result->success(engine::ValueMap{{"found", found}, {"paused", paused}});
}

}  // namespace host
