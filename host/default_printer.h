// The user's default printer and its paper: `setDefaultPrinterAndPaper` and
// the paper searches that page printing shares.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"
#include "host/platform/print_system.h"

namespace host {

// The first paper, in the printer's order, within 10 mm of the size (the two
// side differences summed) in either orientation; the nearest wins. Null when none is that near.
const platform::Paper* findPaperBySize(const std::vector<platform::Paper>& papers, int widthMm, int heightMm);

// A paper named as getPrinterCapabilitiesWindows lists it (its id, then its
// CUPS keyword, then its name), else the same ignoring case, else by the size
// the name states, else the one paper whose id or name contains the request.
// Never a guess among several: an empty request or an ambiguous part finds nothing.
const platform::Paper* findPaperByName(const std::vector<platform::Paper>& papers, const std::string& request);

// Makes the paper the printer's default for this user; the orientation stays.
bool setPrinterPaperByName(const platform::PrintSystem& cups, const std::string& printer,
                           const std::string& paperName);
// Makes the paper nearest to the size (or a custom size the printer takes) the
// printer's default, with the orientation from the size (landscape when wider
// than high), on top of the saved settings blob when it is readable and for this printer.
bool setPrinterPaperBySize(const platform::PrintSystem& cups, const std::string& printer, int widthMm,
                           int heightMm, std::span<const uint8_t> savedSettings);

void handleSetDefaultPrinterAndPaper(HostContext& ctx, const engine::Value& args,
                                     std::unique_ptr<engine::MethodResult> result);

}  // namespace host
