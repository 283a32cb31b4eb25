// Our stand-in for a printer's DEVMODE bytes: the printer name and its CUPS
// options (media, orientation, quality, colour) in a versioned, checked blob.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host::platform {

struct PrintSettings {
  std::string printerName;
  // Only the keys of kSettingsOptionKeys, each with a value that passed validPrintOption.
  std::map<std::string, std::string> options;

  bool operator==(const PrintSettings&) const = default;
};

// The CUPS options a blob may carry; anything else in a blob makes it unreadable.
inline constexpr const char* kSettingsOptionKeys[] = {"media", "orientation-requested", "print-quality",
                                                      "print-color-mode"};

// True for a key of kSettingsOptionKeys with a value of the form CUPS gives it.
bool validPrintOption(const std::string& key, const std::string& value);

// Options that fail validPrintOption are left out.
std::vector<uint8_t> encodePrintSettings(const PrintSettings& settings);
// Nothing for bytes that are not exactly one well-formed blob of a known version.
std::optional<PrintSettings> decodePrintSettings(std::span<const uint8_t> bytes);

}  // namespace host::platform
