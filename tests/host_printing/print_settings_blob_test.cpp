/*
 * Pins down the byte format in which print settings are kept, and what its decoder refuses. The
 * helpers build blobs independently of encodePrintSettings, so the encoder can be compared byte
 * for byte and the decoder can be given content the encoder would not write. A blob is a body
 * followed by a CRC-32 of that body; sealed() adds the checksum last, after any change to the
 * body.
 */
#include <gtest/gtest.h>

#include "host/platform/print_settings_blob.h"

using host::platform::decodePrintSettings;
using host::platform::encodePrintSettings;
using host::platform::PrintSettings;

namespace {

// Standard CRC-32, to build blobs whose checksum is right but whose content is not.
uint32_t crc32(const std::vector<uint8_t>& data) {
  // Starting from all ones and inverting at the end belongs to the standard CRC-32; without either
  // step the check value in the first test would not match.
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : data) {
    crc ^= byte;
    // The bits are taken lowest first. 0u - (crc & 1u) is all ones when the lowest bit is set and
    // zero otherwise, so the polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<uint8_t> sealed(std::vector<uint8_t> body) {
  const uint32_t crc = crc32(body);
  // The checksum is stored with its lowest byte first.
  for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<uint8_t>(crc >> shift));
  return body;
}

// Options come as a list, not a map, so that a test can repeat a key or choose their order. Each
// length is written as one byte, with a fixed zero as the high byte of the name's length, so
// names, keys and values must stay under 256 bytes.
std::vector<uint8_t> blob(const std::string& name, const std::vector<std::pair<std::string, std::string>>& options,
                          uint8_t version = 1) {
  std::vector<uint8_t> out = {'S', 'K', 'P', 'S', version, static_cast<uint8_t>(name.size()), 0};
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(static_cast<uint8_t>(options.size()));
  for (const auto& [k, v] : options) {
    out.push_back(static_cast<uint8_t>(k.size()));
    out.insert(out.end(), k.begin(), k.end());
    out.push_back(static_cast<uint8_t>(v.size()));
    out.insert(out.end(), v.begin(), v.end());
  }
  return sealed(out);
}

const PrintSettings kSettings{"Photo/glossy",
                              {{"media", "na_index-4x6_4x6in_borderless"},
                               {"orientation-requested", "4"},
                               {"print-quality", "5"},
                               {"print-color-mode", "color"}}};

}  // namespace

TEST(PrintSettingsBlob, RoundTripsAndUsesTheStandardChecksum) {
  EXPECT_EQ(crc32({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
  const auto bytes = encodePrintSettings(kSettings);
  EXPECT_EQ(decodePrintSettings(bytes), kSettings);
  // The colour mode stands before the quality here, unlike in kSettings, because the options are
  // held in a map and written in key order.
  EXPECT_EQ(bytes, blob("Photo/glossy", {{"media", "na_index-4x6_4x6in_borderless"},
                                         {"orientation-requested", "4"},
                                         {"print-color-mode", "color"},
                                         {"print-quality", "5"}}));
  const PrintSettings hebrew{"מדפסת צילום", {}};
  EXPECT_EQ(decodePrintSettings(encodePrintSettings(hebrew)), hebrew);
}

TEST(PrintSettingsBlob, DamagedBytesAreNeverTrusted) {
  const auto good = encodePrintSettings(kSettings);
  for (size_t i = 0; i < good.size(); ++i) {
    auto flipped = good;
    // Flips a single bit, which a CRC-32 detects wherever it falls, the four checksum bytes
    // included.
    flipped[i] ^= 0x20;
    EXPECT_FALSE(decodePrintSettings(flipped)) << "byte " << i;
  }
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(decodePrintSettings(std::span(good).first(n))) << "cut to " << n;
  auto longer = good;
  longer.push_back(0);
  EXPECT_FALSE(decodePrintSettings(longer));
}

// The checksums are right in these cases, so the refusal has to come from the content. Among the
// names, C3 lacks its continuation byte, C0 AF is a two-byte form of "/", and ED A0 80 encodes
// U+D800.
TEST(PrintSettingsBlob, WellSealedButUnsoundContentIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"unknown version", blob("P", {{"media", "iso_a4_210x297mm"}}, 2)},
      {"option outside the settings", blob("P", {{"job-sheets", "none"}})},
      {"media with a blank", blob("P", {{"media", "iso a4"}})},
      {"media with a quote", blob("P", {{"media", "a4\"x"}})},
      {"orientation out of range", blob("P", {{"orientation-requested", "7"}})},
      {"quality as text", blob("P", {{"print-quality", "high"}})},
      {"colour mode with digits", blob("P", {{"print-color-mode", "rgb24"}})},
      {"the same option twice", blob("P", {{"print-quality", "4"}, {"print-quality", "5"}})},
      {"empty printer name", blob("", {})},
      {"control character in the name", blob("a\nb", {})},
      {"broken UTF-8 in the name", blob("\xC3(", {})},
      {"overlong UTF-8 in the name", blob("\xC0\xAF", {})},
      {"UTF-16 surrogate in the name", blob("\xED\xA0\x80", {})},
      {"option count larger than the options", [] {
         auto b = blob("P", {{"print-quality", "4"}});
         // Drops the old checksum, raises the option count from 1 to 2 and seals again. The count
         // sits at offset 8: 4 bytes of mark, 1 of version, 2 of name length and the 1-byte name
         // "P".
         b.resize(b.size() - 4);
         b[4 + 1 + 2 + 1] = 2;
         return sealed(b);
       }()},
      {"not a blob at all", sealed({'%', 'P', 'D', 'F'})},
  };
  for (const auto& c : cases) EXPECT_FALSE(decodePrintSettings(c.bytes)) << c.what;
  EXPECT_FALSE(decodePrintSettings({}));
}

// An option outside the settings and a value out of range are dropped one by one; the rest is
// still encoded, so the blob stays readable.
TEST(PrintSettingsBlob, EncodingLeavesOutOptionsItCouldNotReadBack) {
  const PrintSettings mixed{"P", {{"media", "iso_a4_210x297mm"}, {"copies", "3"}, {"print-quality", "9"}}};
  const auto decoded = decodePrintSettings(encodePrintSettings(mixed));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->options, (std::map<std::string, std::string>{{"media", "iso_a4_210x297mm"}}));
}
