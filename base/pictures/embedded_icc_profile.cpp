/*
 * Finds the colour profile inside an encoded picture by walking the container's own structure,
 * without decoding pixels. The leading bytes choose one of four walkers, which all fetch data
 * through the same positioned reader, so a file and a block of memory are handled alike. A profile
 * is returned whole or left empty: a short read, a missing piece or a size above the limit drops
 * it. The JPEG walker also notes the component count and the Adobe marker, and these stay in the
 * result when the profile is dropped.
 */
#include "base/pictures/embedded_icc_profile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <zlib.h>

namespace base {

namespace {

// Reads exactly `size` bytes at `offset`, or fails.
bool readExactly(const ByteReaderAt& read, std::int64_t offset, void* into, std::int64_t size) {
  // A short read counts as failure, so callers never work on half-filled buffers. Size 0 succeeds
  // without calling the reader.
  if (offset < 0 || size < 0) return false;
  return size == 0 || read(offset, static_cast<char*>(into), size) == size;
}

std::uint32_t bigEndian16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t bigEndian32(const std::uint8_t* p) { return bigEndian16(p) << 16 | bigEndian16(p + 2); }
std::uint32_t littleEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// --- JPEG: APP2 "ICC_PROFILE" chunks, numbered from 1, joined in order -------

EmbeddedIccProfile fromJpeg(const ByteReaderAt& read, std::int64_t fileSize) {
  EmbeddedIccProfile result;
  std::vector<std::vector<std::uint8_t>> chunks;
  // Starts behind the two-byte start marker that embeddedIccProfile has checked.
  std::int64_t pos = 2;
  while (pos + 4 <= fileSize) {
    std::uint8_t head[4];
    if (!readExactly(read, pos, head, 4) || head[0] != 0xFF) break;
    const std::uint8_t marker = head[1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      pos += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the scan: every header is behind
    const std::uint32_t length = bigEndian16(head + 2);
    // The length counts its own two bytes, so anything below 2 is damaged and would make
    // payloadSize negative.
    if (length < 2) break;
    const std::int64_t payload = pos + 4, payloadSize = length - 2;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && payloadSize >= 6) {
      std::uint8_t sof[6];
      // The frame begins with one byte of precision, two of height and two of width; the sixth
      // byte is the component count.
      if (readExactly(read, payload, sof, 6)) result.jpegComponents = sof[5];
    } else if (marker == 0xEE && payloadSize >= 5) {
      char adobe[5];
      if (readExactly(read, payload, adobe, 5)) result.adobeJpeg = std::string_view(adobe, 5) == "Adobe";
    } else if (marker == 0xE2 && payloadSize > 14) {
      // Twelve bytes of signature with its closing zero, then the chunk's number and the count of
      // chunks.
      std::uint8_t tag[14];
      if (readExactly(read, payload, tag, 14) && std::memcmp(tag, "ICC_PROFILE\0", 12) == 0 && tag[12] >= 1) {
        const std::size_t number = tag[12], count = tag[13];
        // The first chunk fixes the count, and later ones that disagree are ignored, as is a
        // number already filled. A segment holds at most 65535 - 2 - 14 = 65519 profile bytes, so
        // 150000 bytes arrive as 65519, 65519 and 18962.
        if (chunks.empty()) chunks.resize(count);
        if (count == chunks.size() && number <= count && chunks[number - 1].empty()) {
          chunks[number - 1].resize(static_cast<std::size_t>(payloadSize - 14));
          // An emptied slot looks like a missing chunk, which makes the check after the loop drop
          // the profile.
          if (!readExactly(read, payload + 14, chunks[number - 1].data(), payloadSize - 14)) chunks[number - 1].clear();
        }
      }
    }
    pos = payload + payloadSize;
  }
  std::size_t total = 0;
  for (const auto& chunk : chunks) {
    // A chunk missing, or numbered against the others: no profile at all
    // rather than part of one.
    if (chunk.empty()) return result;
    total += chunk.size();
  }
  if (total > kMaxIccProfileBytes) return result;
  for (const auto& chunk : chunks) result.profile.insert(result.profile.end(), chunk.begin(), chunk.end());
  return result;
}

// --- PNG: the iCCP chunk's deflated profile ---------------------------------

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& deflated) {
  std::vector<std::uint8_t> out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = static_cast<uInt>(deflated.size());
  int status = Z_OK;
  std::array<std::uint8_t, 16384> buffer;
  // Each pass empties up to 16 KiB into `out`. Any status but Z_OK ends the loop, and only
  // Z_STREAM_END lets the result through.
  while (status == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = buffer.size();
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    // Tested after every buffer, so a small stream that expands enormously goes past the limit by
    // at most one buffer.
    if (out.size() > kMaxIccProfileBytes) status = Z_MEM_ERROR;
    // No progress with input left means the stream is cut short.
    if (status == Z_OK && z.avail_out != 0 && z.avail_in == 0) status = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

EmbeddedIccProfile fromPng(const ByteReaderAt& read, std::int64_t fileSize) {
  EmbeddedIccProfile result;
  // The PNG signature takes the first 8 bytes.
  std::int64_t pos = 8;
  while (pos + 8 <= fileSize) {
    std::uint8_t head[8];
    if (!readExactly(read, pos, head, 8)) break;
    const std::uint32_t length = bigEndian32(head);
    const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "IDAT" || type == "IEND") break;  // the profile comes before the pixels
    if (type == "iCCP") {
      // Checked before the allocation below, since the length comes from the file and may claim up
      // to 4 GiB.
      if (length > kMaxIccProfileBytes || pos + 8 + length > fileSize) break;
      std::vector<std::uint8_t> data(length);
      if (!readExactly(read, pos + 8, data.data(), length)) break;
      // A name of 1 to 79 bytes, its end, the compression method (0: deflate).
      const auto end = std::find(data.begin(), data.begin() + std::min<std::size_t>(data.size(), 80), 0);
      if (end == data.begin() || end == data.end() || end + 1 == data.end() || end[1] != 0) break;
      // With the name "sRGB" the zero is at index 4, the method at 5, and the deflated data starts
      // at 6.
      result.profile = inflated(std::vector<std::uint8_t>(end + 2, data.end()));
      break;
    }
    // Length, type and the trailing checksum take 4 bytes each, and `length` counts none of them.
    pos += 12 + std::int64_t{length};
  }
  return result;
}

// --- WebP: the ICCP chunk of an extended file --------------------------------

EmbeddedIccProfile fromWebp(const ByteReaderAt& read, std::int64_t fileSize) {
  EmbeddedIccProfile result;
  // Skips "RIFF", the four-byte file size and "WEBP".
  std::int64_t pos = 12;
  while (pos + 8 <= fileSize) {
    std::uint8_t head[8];
    if (!readExactly(read, pos, head, 8)) break;
    const std::uint32_t length = littleEndian32(head + 4);
    const std::string_view type(reinterpret_cast<const char*>(head), 4);
    if (type == "ICCP") {
      if (length > kMaxIccProfileBytes || pos + 8 + length > fileSize) break;
      result.profile.resize(length);
      if (!readExactly(read, pos + 8, result.profile.data(), length)) result.profile.clear();
      break;
    }
    if (type != "VP8X") break;  // the profile follows the extended header at once
    // Chunks are padded to an even size that the length leaves out: a length of 11 moves on by 8 +
    // 11 + 1 = 20.
    pos += 8 + std::int64_t{length} + (length & 1);
  }
  return result;
}

// --- TIFF: tag 34675 of the first directory ----------------------------------

EmbeddedIccProfile fromTiff(const ByteReaderAt& read, std::int64_t fileSize, bool little) {
  EmbeddedIccProfile result;
  const auto u16 = [little](const std::uint8_t* p) {
    return little ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 : bigEndian16(p);
  };
  const auto u32 = [little](const std::uint8_t* p) { return little ? littleEndian32(p) : bigEndian32(p); };
  std::uint8_t header[8];
  if (!readExactly(read, 0, header, 8)) return result;
  // Bytes 4 to 7 of the header hold the offset of the first directory, in the file's byte order.
  const std::int64_t directory = u32(header + 4);
  std::uint8_t countBytes[2];
  if (directory + 2 > fileSize || !readExactly(read, directory, countBytes, 2)) return result;
  const std::uint32_t count = u16(countBytes);
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t entry[12];
    // An entry is 12 bytes: tag 2, type 2, count 4, value or offset 4. They follow the two-byte
    // count, so entry 2 starts at directory + 26.
    if (!readExactly(read, directory + 2 + std::int64_t{i} * 12, entry, 12)) break;
    if (u16(entry) != 34675) continue;
    const std::uint32_t type = u16(entry + 2), length = u32(entry + 4);
    // Stored as UNDEFINED (or BYTE) bytes; a profile never fits in the entry.
    if ((type != 7 && type != 1) || length <= 4 || length > kMaxIccProfileBytes) break;
    // Data longer than four bytes is stored elsewhere, so this field is its offset from the start
    // of the file. The sum below is done in 64 bits and cannot wrap.
    const std::int64_t at = u32(entry + 8);
    if (at + length > fileSize) break;
    result.profile.resize(length);
    if (!readExactly(read, at, result.profile.data(), length)) result.profile.clear();
    break;
  }
  return result;
}

}  // namespace

// Goes by the leading bytes alone, never by a file name. Fewer than 12 bytes, or a signature not
// listed, gives an empty result.
EmbeddedIccProfile embeddedIccProfile(const ByteReaderAt& read, std::int64_t fileSize) {
  std::uint8_t head[12] = {};
  if (fileSize < 12 || !readExactly(read, 0, head, 12)) return {};
  if (head[0] == 0xFF && head[1] == 0xD8) return fromJpeg(read, fileSize);
  if (std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return fromPng(read, fileSize);
  if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return fromWebp(read, fileSize);
  if (std::memcmp(head, "II*\0", 4) == 0) return fromTiff(read, fileSize, true);
  if (std::memcmp(head, "MM\0*", 4) == 0) return fromTiff(read, fileSize, false);
  return {};
}

EmbeddedIccProfile embeddedIccProfile(const void* data, std::int64_t size) {
  const auto* bytes = static_cast<const char*>(data);
  return embeddedIccProfile(
      [bytes, size](std::int64_t offset, char* into, std::int64_t count) -> std::int64_t {
        // Near the end it returns fewer bytes than asked, or 0 beyond it, which readExactly takes
        // as failure. The data is borrowed only for the length of this call.
        if (offset >= size) return 0;
        const std::int64_t n = std::min(count, size - offset);
        std::memcpy(into, bytes + offset, static_cast<std::size_t>(n));
        return n;
      },
      size);
}

}  // namespace base
