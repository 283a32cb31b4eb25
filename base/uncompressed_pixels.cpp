#include "base/uncompressed_pixels.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace base {
namespace {

// Past the end of any file: where a claim that overflows would end.
constexpr std::int64_t kPast = std::numeric_limits<std::int64_t>::max();

// What is read of a file's start to tell its kind and, but for a PBM, PGM or
// PPM, whose header may carry comments up to kTextHeadBytes, its header.
constexpr std::int64_t kHeadBytes = 64;
constexpr std::int64_t kTextHeadBytes = 64 * 1024;

std::int64_t times(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? kPast : out;
}

std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? kPast : out;
}

// The bytes of `width` pixels of `bits` each, filled to whole bytes.
std::int64_t rowBytes(std::int64_t width, std::int64_t bits) {
  const std::int64_t all = times(width, bits);
  return all == kPast ? kPast : all / 8 + (all % 8 != 0);
}

std::uint32_t number(const char* at, int bytes, bool bigEndian) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const std::uint32_t byte = std::uint8_t(at[bigEndian ? i : bytes - 1 - i]);
    value = value << 8 | byte;
  }
  return value;
}

// Where a BMP's rows end as its header lays them out; 0 for anything else,
// and for rows coded by runs or as JPEG or PNG.
std::int64_t bmpEnd(const std::string& head) {
  if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return 0;
  const char* h = head.data();
  const std::int64_t dataAt = number(h + 10, 4, false);
  const std::uint32_t infoBytes = number(h + 14, 4, false);
  std::int64_t width = 0, height = 0, bits = 0;
  std::uint32_t compression = 0;
  if (infoBytes == 12) {
    width = number(h + 18, 2, false);
    height = number(h + 20, 2, false);
    bits = number(h + 24, 2, false);
  } else if (infoBytes >= 40 && head.size() >= 34) {
    width = std::int32_t(number(h + 18, 4, false));
    height = std::int32_t(number(h + 22, 4, false));  // negative: stored top down
    bits = number(h + 28, 2, false);
    compression = number(h + 30, 4, false);
  } else {
    return 0;
  }
  // Plain rows (0), or plain rows with colour masks (3, 6).
  if (compression != 0 && compression != 3 && compression != 6) return 0;
  if (width <= 0 || height == 0 || bits <= 0) return 0;
  // Each row is filled to four bytes, the last one too: readers read it whole.
  const std::int64_t row = times(rowBytes(width, bits) / 4 + (rowBytes(width, bits) % 4 != 0), 4);
  return plus(dataAt, times(row, height < 0 ? -height : height));
}

// Where a PBM's, PGM's or PPM's pixels end at the least; 0 for anything else.
// A header that the file's end cuts off ends before its pixels too.
std::int64_t pnmEnd(const std::string& head, std::int64_t fileSize) {
  if (head.size() < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '6') return 0;
  const int kind = head[1] - '0';
  const bool bitmap = kind == 1 || kind == 4;
  std::int64_t field[3] = {0, 0, 0};  // width, height, largest sample
  // Past what was read: the file's end, or more header than is read.
  const std::int64_t cut = std::int64_t(head.size()) == fileSize ? kPast : 0;
  std::size_t at = 2;
  for (int f = 0; f < (bitmap ? 2 : 3); ++f) {
    for (;;) {  // blanks, and comments up to the line's end
      if (at >= head.size()) return cut;
      if (head[at] == ' ' || (head[at] >= '\t' && head[at] <= '\r')) {
        ++at;
      } else if (head[at] == '#') {
        while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
      } else {
        break;
      }
    }
    if (head[at] < '0' || head[at] > '9') return 0;
    while (at < head.size() && head[at] >= '0' && head[at] <= '9') {
      field[f] = field[f] * 10 + (head[at++] - '0');
      if (field[f] > std::numeric_limits<std::int32_t>::max()) return 0;  // no reader takes it
    }
    if (at >= head.size()) return cut;
  }
  const std::int64_t dataAt = std::int64_t(at) + 1;  // one blank ends the header
  const std::int64_t width = field[0], height = field[1];
  if (width <= 0 || height <= 0) return 0;
  const std::int64_t pixels = times(width, height);
  const std::int64_t sampleBytes = field[2] > 255 ? 2 : 1;
  std::int64_t data = 0;
  switch (kind) {
    case 1:  // a digit a pixel, blanks between them optional
      data = pixels;
      break;
    case 2:  // numbers with a blank between each two
    case 3:
      data = times(pixels, kind == 3 ? 3 : 1);
      data = data == kPast ? kPast : times(data, 2) - 1;
      break;
    case 4:
      data = times(rowBytes(width, 1), height);
      break;
    default:
      data = times(pixels, times(kind == 6 ? 3 : 1, sampleBytes));
      break;
  }
  return plus(dataAt, data);
}

// Where an uncompressed TIFF's pixels end at the least (its first picture,
// the one readers read); 0 for anything else.
std::int64_t tiffEnd(const ByteReaderAt& read, const std::string& head) {
  if (head.size() < 8) return 0;
  bool big = false;
  if (head.compare(0, 4, std::string("II*\0", 4)) == 0) {
    big = false;
  } else if (head.compare(0, 4, std::string("MM\0*", 4)) == 0) {
    big = true;
  } else {
    return 0;
  }
  const std::int64_t directory = number(head.data() + 4, 4, big);
  char countBytes[2];
  if (read(directory, countBytes, 2) != 2) return 0;
  const std::int64_t count = number(countBytes, 2, big);
  std::string entries(std::size_t(count * 12), '\0');
  if (count == 0 || read(directory + 2, entries.data(), count * 12) != count * 12) return 0;
  std::int64_t width = 0, height = 0, bits = 1, samples = 1, compression = 1, planar = 1;
  for (std::int64_t i = 0; i < count; ++i) {
    const char* e = entries.data() + i * 12;
    const std::uint32_t tag = number(e, 2, big), type = number(e + 2, 2, big), values = number(e + 4, 4, big);
    // Short (3) and long (4) numbers; one short's value lies in the entry's first two bytes.
    std::int64_t value = type == 3 ? number(e + 8, 2, big) : type == 4 ? number(e + 8, 4, big) : -1;
    if (tag == 258 && type == 3 && values > 2) {  // one size per sample, elsewhere: the first counts
      char first[2];
      value = read(number(e + 8, 4, big), first, 2) == 2 ? number(first, 2, big) : -1;
    }
    switch (tag) {
      case 256: width = value; break;
      case 257: height = value; break;
      case 258: bits = value; break;
      case 259: compression = value; break;
      case 277: samples = value; break;
      case 284: planar = value; break;
      default: break;
    }
  }
  if (compression != 1 || width <= 0 || height <= 0 || bits <= 0 || samples <= 0) return 0;
  const std::int64_t data = planar == 2 ? times(samples, times(height, rowBytes(width, bits)))
                                        : times(height, rowBytes(width, times(samples, bits)));
  return plus(8, data);  // after the file's own header
}

// The blocks of 8 × 8 samples a JPEG component codes, at the least: its
// samples, at its share of the picture's size, in whole blocks.
struct JpegComponent {
  int id = 0;
  std::int64_t blocks = 0;
};

// Whether a JPEG's coded data is far shorter than its frame's blocks take
// at the least: every block of a scan coded with Huffman codes takes whole
// codes of at least a bit each, two in a sequential scan (the average and the
// end of the block), one in a progressive scan of the averages. A file whose
// data could code no more than half of them holds no real part of the
// picture it claims (a small picture whose size was changed in its header);
// one cut short that holds more is left to its decoder. Arithmetic coding and
// the lossless modes, whose blocks may take less, are not judged.
bool jpegFarShortOfBlocks(const ByteReaderAt& read, const std::string& head, std::int64_t fileSize) {
  if (head.size() < 4 || std::uint8_t(head[0]) != 0xFF || std::uint8_t(head[1]) != 0xD8) return false;
  const auto byteAt = [&](std::int64_t at) -> int {
    char c = 0;
    return read(at, &c, 1) == 1 ? int(std::uint8_t(c)) : -1;
  };
  bool progressive = false;
  std::vector<JpegComponent> components;
  std::int64_t allBlocks = 0;
  std::int64_t dataAt = -1;  // where the first scan's data starts
  std::int64_t leastBits = 0;
  std::vector<char> part;
  // The most a progressive file's scans may count: the averages' first scan
  // and thirteen scans of one more bit each.
  const auto cannotBeShort = [&] { return dataAt >= 0 && (fileSize - dataAt) / 14 * 16 >= allBlocks; };
  std::int64_t at = 2;
  for (;;) {
    if (byteAt(at) != 0xFF) return false;
    int marker = 0xFF;
    while (marker == 0xFF) marker = byteAt(++at);
    ++at;
    if (marker < 0 || marker == 0xD9) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    const int high = byteAt(at), low = byteAt(at + 1);
    if (high < 0 || low < 0) break;
    const std::int64_t length = high << 8 | low;
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame || marker == 0xDA) {
      std::string segment(std::size_t(length - 2), '\0');
      if (read(at + 2, segment.data(), length - 2) != length - 2) break;
      const auto s = [&](std::size_t i) { return i < segment.size() ? int(std::uint8_t(segment[i])) : 0; };
      if (frame) {
        if (!components.empty()) return false;  // one frame only
        if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) return false;
        progressive = marker == 0xC2;
        const std::int64_t height = s(1) << 8 | s(2), width = s(3) << 8 | s(4);
        const int count = s(5);
        if (height == 0 || width == 0 || count == 0 || segment.size() < std::size_t(6 + 3 * count)) return false;
        int hMax = 1, vMax = 1;
        for (int c = 0; c < count; ++c) {
          hMax = std::max(hMax, s(7 + 3 * c) >> 4);
          vMax = std::max(vMax, s(7 + 3 * c) & 15);
        }
        for (int c = 0; c < count; ++c) {
          const std::int64_t h = std::max(1, s(7 + 3 * c) >> 4), v = std::max(1, s(7 + 3 * c) & 15);
          const std::int64_t across = (width * h + hMax - 1) / hMax, down = (height * v + vMax - 1) / vMax;
          components.push_back({s(6 + 3 * c), ((across + 7) / 8) * ((down + 7) / 8)});
          allBlocks += components.back().blocks;
        }
      } else {
        if (components.empty()) return false;
        if (dataAt < 0) dataAt = at + length;
        if (!progressive) {
          leastBits = 2 * allBlocks;  // every block is in one of the scans
          break;
        }
        if (cannotBeShort()) return false;
        const int count = s(0);
        const int first = s(1 + 2 * count);  // the scan's first coefficient: 0 for the averages
        if (first == 0) {
          for (int c = 0; c < count; ++c)
            for (const JpegComponent& component : components)
              if (component.id == s(1 + 2 * c)) leastBits += component.blocks;
        }
        // The scan's data runs to the next marker: 0xFF followed by neither
        // a stuffed 0 nor a restart marker.
        std::int64_t scan = at + length;
        part.resize(std::size_t(64) * 1024);
        for (bool found = false; !found;) {
          const std::int64_t got = read(scan, part.data(), std::int64_t(part.size()));
          if (got <= 0) return (fileSize - dataAt) * 16 < leastBits;
          for (std::int64_t i = 0; i < got && !found; ++i) {
            if (std::uint8_t(part[std::size_t(i)]) != 0xFF) continue;
            const int next = i + 1 < got ? int(std::uint8_t(part[std::size_t(i + 1)])) : byteAt(scan + i + 1);
            if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) {
              found = true;
              at = scan + i;
            }
          }
          if (!found) scan += got;
        }
        continue;
      }
    }
    at += length;
  }
  return dataAt >= 0 && (fileSize - dataAt) * 16 < leastBits;
}

// The first `bytes` of the file, fewer if it is shorter.
std::string headOf(const ByteReaderAt& read, std::int64_t fileSize, std::int64_t bytes) {
  std::string head(std::size_t(std::min(fileSize, bytes)), '\0');
  head.resize(std::size_t(std::clamp<std::int64_t>(read(0, head.data(), std::int64_t(head.size())), 0,
                                                   std::int64_t(head.size()))));
  return head;
}

}  // namespace

bool endsBeforeItsPixels(const ByteReaderAt& read, std::int64_t fileSize) {
  if (fileSize <= 0) return false;
  const std::string head = headOf(read, fileSize, kHeadBytes);
  std::int64_t end = bmpEnd(head);
  if (end == 0) end = tiffEnd(read, head);
  if (end == 0 && head.size() >= 2 && head[0] == 'P') end = pnmEnd(headOf(read, fileSize, kTextHeadBytes), fileSize);
  return end > fileSize || (end == 0 && jpegFarShortOfBlocks(read, head, fileSize));
}

bool endsBeforeItsPixels(const void* data, std::int64_t size) {
  const char* bytes = static_cast<const char*>(data);
  const ByteReaderAt read = [bytes, size](std::int64_t offset, char* into, std::int64_t wanted) -> std::int64_t {
    if (offset < 0 || offset >= size || wanted <= 0) return 0;
    const std::int64_t n = std::min(wanted, size - offset);
    std::memcpy(into, bytes + offset, std::size_t(n));
    return n;
  };
  return endsBeforeItsPixels(read, size);
}

}  // namespace base
