/*
 * Packs a printer name and print options into a checksummed byte string and unpacks it again. Both
 * directions use validPrintOption, but with different strictness: encoding leaves out an option
 * that fails, while decoding refuses the whole input. Decoding checks the magic and the CRC first,
 * then takes the fields in order through a bounds-checked Reader and accepts the result only if no
 * byte is left over.
 */
#include "host/platform/print_settings_blob.h"

#include <algorithm>
#include <cstring>

namespace host::platform {
namespace {

// Layout, integers little-endian:
//   "SKPS" | version (1 byte) | name length (2) | name (UTF-8) | option count (1) |
//   per option: key length (1) | key | value length (1) | value |
//   CRC-32 of everything before it (4)
constexpr char kMagic[4] = {'S', 'K', 'P', 'S'};
constexpr uint8_t kVersion = 1;
// Counted in bytes, not characters; it has to stay within the two-byte length field.
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxValueBytes = 128;

uint32_t crc32(std::span<const uint8_t> data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : data) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool allOf(const std::string& s, bool (*ok)(char)) { return std::all_of(s.begin(), s.end(), ok); }

bool validUtf8Name(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  size_t i = 0;
  while (i < name.size()) {
    const auto c = static_cast<unsigned char>(name[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return false;  // no control characters in a printer name
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The whole sequence must lie inside the name: a two-byte lead in the last position gives i +
    // 1 == size and is refused before the loop reads past the end.
    if (i + extra >= name.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(name[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point for each number of extra bytes. It refuses overlong spellings: C0 AF
    // decodes to 0x2F, below 0x80, and would be a second way to write a slash. Surrogates are
    // refused as well.
    const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// A cursor over bytes it does not own, which must outlive it. A read that does not fit returns
// false and changes neither the position nor the output.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool take(size_t n, std::span<const uint8_t>* out) {
    // pos_ never passes the end, so this subtraction cannot wrap, whereas pos_ + n could for a
    // huge n.
    if (bytes_.size() - pos_ < n) return false;
    *out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  bool u8(uint8_t* v) {
    std::span<const uint8_t> s;
    if (!take(1, &s)) return false;
    *v = s[0];
    return true;
  }
  bool u16(uint16_t* v) {
    std::span<const uint8_t> s;
    if (!take(2, &s)) return false;
    *v = static_cast<uint16_t>(s[0] | (s[1] << 8));
    return true;
  }
  bool text(size_t n, std::string* out) {
    std::span<const uint8_t> s;
    if (!take(n, &s)) return false;
    out->assign(reinterpret_cast<const char*>(s.data()), s.size());
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace

// A closed list: an unknown key is refused whatever its value. The longest key has 21 characters
// and values stop at 128 bytes, so both lengths fit the one-byte fields of the encoding. A new key
// needs its own rule here before it can be stored or read.
bool validPrintOption(const std::string& key, const std::string& value) {
  if (value.empty() || value.size() > kMaxValueBytes) return false;
  if (key == "media") {
    return allOf(value, [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
             c == '-' || c == '.';
    });
  }
  if (key == "orientation-requested") return value == "3" || value == "4" || value == "5" || value == "6";
  if (key == "print-quality") return value == "3" || value == "4" || value == "5";
  if (key == "print-color-mode") {
    return value.size() <= 32 && allOf(value, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
  }
  return false;
}

std::vector<uint8_t> encodePrintSettings(const PrintSettings& settings) {
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  const std::string name = settings.printerName.substr(0, kMaxNameBytes);
  out.push_back(static_cast<uint8_t>(name.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(name.size() >> 8));
  out.insert(out.end(), name.begin(), name.end());
  // Filtered first because the count is written ahead of the options and must match what follows.
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& [key, value] : settings.options)
    if (validPrintOption(key, value)) kept.emplace_back(key, value);
  out.push_back(static_cast<uint8_t>(kept.size()));
  for (const auto& [key, value] : kept) {
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  }
  // Taken before the checksum's own bytes are appended; the decoder likewise leaves out the last
  // four.
  const uint32_t crc = crc32(out);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(crc >> shift));
  return out;
}

std::optional<PrintSettings> decodePrintSettings(std::span<const uint8_t> bytes) {
  // The length test comes first: it keeps memcmp inside the input and guarantees the four bytes
  // split off below.
  if (bytes.size() < sizeof(kMagic) + 4 || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
    return std::nullopt;
  const auto body = bytes.first(bytes.size() - 4);
  const auto tail = bytes.last(4);
  // The top byte is widened before the shift, since 0x80 << 24 does not fit a signed int.
  const uint32_t stored = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);
  if (crc32(body) != stored) return std::nullopt;

  Reader in(body.subspan(sizeof(kMagic)));
  uint8_t version = 0;
  uint16_t nameLength = 0;
  uint8_t count = 0;
  PrintSettings settings;
  if (!in.u8(&version) || version != kVersion) return std::nullopt;
  if (!in.u16(&nameLength) || !in.text(nameLength, &settings.printerName)) return std::nullopt;
  if (!validUtf8Name(settings.printerName)) return std::nullopt;
  if (!in.u8(&count)) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    uint8_t keyLength = 0, valueLength = 0;
    std::string key, value;
    if (!in.u8(&keyLength) || !in.text(keyLength, &key)) return std::nullopt;
    if (!in.u8(&valueLength) || !in.text(valueLength, &value)) return std::nullopt;
    // A repeated key is refused rather than letting one value win.
    if (!validPrintOption(key, value) || settings.options.count(key)) return std::nullopt;
    settings.options.emplace(std::move(key), std::move(value));
  }
  // The reader started after the magic, so its position is compared with the body less those four
  // bytes.
  if (in.pos() != body.size() - sizeof(kMagic)) return std::nullopt;  // nothing may trail the options
  return settings;
}

}  // namespace host::platform
