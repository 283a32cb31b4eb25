/*
 * Writes flat grey pictures as JPEG, HEIC and PNG. The JPEG is built as marker segments in one
 * byte array, its scans coded straight from the number of blocks, without any pixels; libheif
 * encodes the HEIC from planes filled with the middle value; the PNG repeats a single row. JPEG
 * segments and scan bits go to the same array, so the bits of a scan must be finished before the
 * next segment is appended.
 */
#include "tests/support/flat_pictures.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <libheif/heif.h>

#include "tests/support/png_bytes.h"

namespace flat {
namespace {

// Most significant byte first, as JPEG stores lengths and sides; only the low 16 bits are kept, so
// a side can be at most 65535.
void put16(QByteArray& b, int v) { b.append(char((v >> 8) & 0xff)).append(char(v & 0xff)); }

void segment(QByteArray& jpeg, std::uint8_t marker, const QByteArray& body) {
  jpeg.append(char(0xff)).append(char(marker));
  // The length counts its own two bytes but not the marker.
  put16(jpeg, int(body.size()) + 2);
  jpeg.append(body);
}

// Entropy-coded data: bits from the most significant down, a 0 stuffed after
// every 0xFF, the last byte filled with 1 bits.
class Bits {
 public:
  explicit Bits(QByteArray& out) : out_(out) {}
  void put(std::uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      byte_ = std::uint8_t(byte_ << 1 | ((value >> i) & 1));
      if (++count_ == 8) flushByte();
    }
  }
  void finish() {
    while (count_ != 0) put(1, 1);
  }

 private:
  void flushByte() {
    out_.append(char(byte_));
    if (byte_ == 0xff) out_.append('\0');
    byte_ = 0;
    count_ = 0;
  }
  QByteArray& out_;
  std::uint8_t byte_ = 0;
  int count_ = 0;
};

// Every block of a grey picture has all coefficients 0, so one symbol codes a
// block's average (no change: category 0, code "0") and fifteen of 4 bits
// code the rest: symbol n << 4 (code n) ends a block, or in a progressive scan
// a run of 2^n to 2^(n+1) − 1 blocks.
QByteArray huffmanTables() {
  QByteArray b;
  b.append('\x00');  // DC table 0
  QByteArray counts(16, '\0');
  counts[0] = 1;
  b.append(counts).append('\x00');
  b.append('\x10');  // AC table 0
  counts.fill('\0');
  // Fifteen codes of four bits, 0000 to 1110, given out in the order of the symbols below; 1111
  // stays unused, as JPEG allows no code of all ones.
  counts[3] = 15;
  b.append(counts);
  for (int n = 0; n < 15; ++n) b.append(char(n << 4));
  return b;
}

QByteArray scanHeader(const QByteArray& components, int first, int last) {
  QByteArray b;
  b.append(char(components.size()));
  for (const char c : components) b.append(c).append('\x00');
  b.append(char(first)).append(char(last)).append('\x00');
  return b;
}

}  // namespace

bool writeJpeg(const QString& path, const Jpeg& picture) {
  const int width = picture.width, height = picture.height;
  const int sampling = picture.fullColour ? 1 : 2;  // luma blocks per chroma block, across and down
  QByteArray jpeg("\xff\xd8", 2);
  segment(jpeg, 0xdb, QByteArray(1, '\0') + QByteArray(64, '\x01'));
  QByteArray frame;
  frame.append('\x08');
  put16(frame, height);
  put16(frame, width);
  frame.append('\x03').append('\x01').append(char(sampling * 0x11)).append('\x00');
  frame.append("\x02\x11\x00\x03\x11\x00", 6);
  segment(jpeg, picture.progressive ? 0xc2 : 0xc0, frame);
  segment(jpeg, 0xc4, huffmanTables());

  const int mcuSide = 8 * sampling;
  // Sides round up to whole MCUs, each holding its luma blocks and one block for either chroma
  // colour: 4000 × 3000 with halved colour gives 250 × 188 × 6 = 282000 blocks, or 176250 bytes at
  // the baseline scan's 5 bits each.
  const qint64 blocks = qint64((width + mcuSide - 1) / mcuSide) * ((height + mcuSide - 1) / mcuSide) *
                        (sampling * sampling + 2);
  if (!picture.progressive) {
    segment(jpeg, 0xda, scanHeader("\x01\x02\x03", 0, 63));
    Bits bits(jpeg);
    for (qint64 i = 0; i < blocks; ++i) bits.put(0b0'0000, 5);  // average unchanged, end of block
    bits.finish();
  } else {
    segment(jpeg, 0xda, scanHeader("\x01\x02\x03", 0, 0));
    {
      Bits bits(jpeg);
      for (qint64 i = 0; i < blocks; ++i) bits.put(0, 1);
      bits.finish();
    }
    for (int c = 1; c <= 3; ++c) {
      const int divisor = c == 1 ? 1 : sampling;
      // A scan of one colour holds just the blocks its own size needs, not whole MCUs: 100 × 100
      // with halved colour has 13 × 13 luma blocks here, but 14 × 14 in the scan of averages.
      const int w = (width + divisor - 1) / divisor, h = (height + divisor - 1) / divisor;
      segment(jpeg, 0xda, scanHeader(QByteArray(1, char(c)), 1, 63));
      Bits bits(jpeg);
      for (qint64 left = qint64((w + 7) / 8) * ((h + 7) / 8); left > 0;) {
        // 32767 blocks is the longest run the last symbol, n = 14, can code.
        const int run = int(std::min<qint64>(left, 32767));
        int n = 0;
        while ((2 << n) <= run) ++n;
        bits.put(std::uint32_t(n), 4);
        // The rest of the run above 2^n: 169 blocks give n = 7, then 169 − 128 = 41 in 7 bits. A
        // run of 1 has n = 0 and adds no bits.
        bits.put(std::uint32_t(run - (1 << n)), n);
        left -= run;
      }
      bits.finish();
    }
  }
  jpeg.append("\xff\xd9", 2);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

bool writeHeic(const QString& path, int width, int height, int bitDepth) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
            heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &image).code == heif_error_Ok;
  for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
    const bool luma = channel == heif_channel_Y;
    const int w = luma ? width : (width + 1) / 2, h = luma ? height : (height + 1) / 2;
    ok = ok && heif_image_add_plane(image, channel, w, h, bitDepth).code == heif_error_Ok;
    // Leaves before a plane is touched when the encoder, the image or a plane could not be had;
    // the releases below still run.
    if (!ok) break;
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, channel, &stride);
    if (bitDepth <= 8) {
      // 128 is the middle of 8 bits: mid grey in luma and no colour in Cb and Cr. The padding at
      // the end of each line is filled too.
      std::memset(plane, 128, std::size_t(stride) * std::size_t(h));
      continue;
    }
    // Deeper samples take two bytes each.
    const std::uint16_t middle = std::uint16_t(1 << (bitDepth - 1));
    for (int y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<std::uint16_t*>(plane + std::size_t(stride) * std::size_t(y));
      std::fill(line, line + w, middle);
    }
  }
  if (ok) {
    // A flat picture needs none of the encoder's searching.
    heif_encoder_set_parameter(encoder, "preset", "ultrafast");
    heif_encoder_set_lossy_quality(encoder, 50);
    ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
         heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return ok;
}

bool writePng(const QString& path, int width, int height, bool greySamples) {
  // Each row: no filter, then grey pixels.
  std::vector<Bytef> row(std::size_t(width) * (greySamples ? 1 : 3) + 1, 128);
  row[0] = 0;
  // Colour type 0 is grey and 2 is RGB; it has to agree with the one or three bytes a pixel in the
  // row.
  const QByteArray png = pngbytes::repeatedRows(width, height, greySamples ? 0 : 2, row, height);
  QFile file(path);
  // An empty result is refused before opening, so a file already at the path keeps its content.
  return !png.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

}  // namespace flat
