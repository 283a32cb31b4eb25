#include "tilepress/jpeg_codec.h"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "tilepress/picture_codec.h"

namespace tilepress {

namespace {

// libjpeg reports errors through callbacks that must not return: they jump
// back to the call that started the work.
struct ErrorManager {
  jpeg_error_mgr base;  // first, so libjpeg's pointer is this object's
  std::jmp_buf jump;
  bool damaged = false;
};

[[noreturn]] void onError(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  std::longjmp(errors->jump, 1);
}

// Warnings about the compressed data mean the picture would come out partly
// grey: stop at once. Other warnings and trace messages are ignored, and
// nothing is printed.
void onMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL: {
      auto* errors = reinterpret_cast<ErrorManager*>(info->err);
      errors->damaged = true;
      std::longjmp(errors->jump, 1);
    }
    default:
      break;
  }
}

void useErrorManager(jpeg_error_mgr*& slot, ErrorManager& errors) {
  slot = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
}

// Everything the decoding touches after setjmp lives here, on the heap, so a
// jump back leaves nothing in an indeterminate state.
struct Decoder {
  jpeg_decompress_struct info{};
  ErrorManager errors;
  std::uint8_t* pixels = nullptr;
  std::vector<JSAMPROW> rows;
  JpegDecoded result;
  std::optional<DecodeRoom> room;
};

// The DCT coefficients libjpeg keeps for the whole picture, at any scale,
// when its data comes in several scans (progressive, or a first scan without
// every colour); 0 for a picture read in one scan.
std::size_t coefficientBytes(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
  std::size_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    bytes += std::size_t{comp.width_in_blocks} * comp.height_in_blocks * sizeof(JBLOCK);
  }
  return bytes;
}

}  // namespace

JpegDecoded decodeJpeg(const std::uint8_t* bytes, std::size_t size, const JpegNeed& need) {
  auto d = std::make_unique<Decoder>();
  useErrorManager(d->info.err, d->errors);
  if (setjmp(d->errors.jump)) {
    jpeg_destroy_decompress(&d->info);
    std::free(d->pixels);
    JpegDecoded failed;
    failed.outcome = d->errors.damaged ? JpegDecoded::Outcome::Damaged : JpegDecoded::Outcome::Refused;
    return failed;
  }
  jpeg_create_decompress(&d->info);
  // Past it libjpeg refuses (it has no backing store) instead of allocating.
  d->info.mem->max_memory_to_use = static_cast<long>(kDecodeBudgetBytes);
  jpeg_mem_src(&d->info, bytes, static_cast<unsigned long>(size));
  jpeg_save_markers(&d->info, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile's chunks
  jpeg_read_header(&d->info, TRUE);
  JOCTET* profile = nullptr;
  unsigned int profileSize = 0;
  if (jpeg_read_icc_profile(&d->info, &profile, &profileSize) && profile) {
    d->result.iccProfile.assign(profile, profile + profileSize);
    std::free(profile);
  }
  d->result.fullWidth = static_cast<int>(d->info.image_width);
  d->result.fullHeight = static_cast<int>(d->info.image_height);
  const auto [needWidth, needHeight] = need(d->result.fullWidth, d->result.fullHeight);

  d->info.out_color_space = JCS_EXT_RGBA;
  const bool fourInks = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
  if (fourInks && !d->result.iccProfile.empty()) {
    d->info.out_color_space = JCS_CMYK;
    d->result.cmyk = true;
    d->result.invertedCmyk = d->info.saw_Adobe_marker;
  }
  d->info.scale_denom = 8;
  for (unsigned k = needWidth > 0 && needHeight > 0 ? 1 : 8; k <= 8; ++k) {
    d->info.scale_num = k;
    jpeg_calc_output_dimensions(&d->info);
    if (static_cast<long>(d->info.output_width) >= needWidth && static_cast<long>(d->info.output_height) >= needHeight) {
      break;
    }
  }
  const std::size_t width = d->info.output_width, height = d->info.output_height;
  if (width == 0 || height == 0 || width * height > kMaxPixels) ERREXIT(&d->info, JERR_WIDTH_OVERFLOW);
  const std::size_t cost = coefficientBytes(d->info) + width * height * 4;
  if (cost > kDecodeBudgetBytes) ERREXIT(&d->info, JERR_WIDTH_OVERFLOW);
  d->room.emplace(cost);
  jpeg_start_decompress(&d->info);
  d->pixels = static_cast<std::uint8_t*>(std::malloc(width * height * 4));
  if (!d->pixels) ERREXIT1(&d->info, JERR_OUT_OF_MEMORY, 0);
  d->rows.resize(height);
  for (std::size_t y = 0; y < height; ++y) d->rows[y] = d->pixels + y * width * 4;
  while (d->info.output_scanline < d->info.output_height) {
    const JDIMENSION line = d->info.output_scanline;
    jpeg_read_scanlines(&d->info, d->rows.data() + line, d->info.output_height - line);
  }
  // Every row is decoded: what follows the last scan does not change the picture.
  jpeg_destroy_decompress(&d->info);
  d->result.image = PageImage::adopt(d->pixels, static_cast<int>(width), static_cast<int>(height));
  d->result.outcome = JpegDecoded::Outcome::Decoded;
  return std::move(d->result);
}

namespace {

int normalisedQuality(int quality) {
  if (quality == 0) return 90;
  return quality < 1 ? 1 : quality > 100 ? 100 : quality;
}

// Chroma is kept whole above 90 (4:4:4, blocks of 8 rows), else sampled
// 4:2:0 (blocks of 16 rows).
int mcuSide(int quality) { return quality > 90 ? 8 : 16; }

struct Encoder {
  jpeg_compress_struct info{};
  ErrorManager errors;
  std::vector<JSAMPROW> rows;
  unsigned char* memory = nullptr;  // jpeg_mem_dest's buffer
  unsigned long memorySize = 0;
};

// Compresses rows [top, top + count) of the picture as a whole JPEG, into
// `file` or, without one, into `out`. `quality` is normalised.
bool compressRows(const PageImage& image, int top, int count, int quality, std::FILE* file,
                  std::vector<std::uint8_t>* out) {
  auto e = std::make_unique<Encoder>();
  useErrorManager(e->info.err, e->errors);
  if (setjmp(e->errors.jump)) {
    jpeg_destroy_compress(&e->info);
    std::free(e->memory);
    return false;
  }
  jpeg_create_compress(&e->info);
  if (file) {
    jpeg_stdio_dest(&e->info, file);
  } else {
    jpeg_mem_dest(&e->info, &e->memory, &e->memorySize);
  }
  e->info.image_width = static_cast<JDIMENSION>(image.width());
  e->info.image_height = static_cast<JDIMENSION>(count);
  e->info.input_components = 4;
  e->info.in_color_space = JCS_EXT_RGBA;  // the alpha byte is skipped
  jpeg_set_defaults(&e->info);
  jpeg_set_quality(&e->info, quality, TRUE);
  // The defaults sample chroma 4:2:0.
  if (mcuSide(quality) == 8) e->info.comp_info[0].h_samp_factor = e->info.comp_info[0].v_samp_factor = 1;
  jpeg_start_compress(&e->info, TRUE);
  e->rows.resize(static_cast<std::size_t>(count));
  for (int y = 0; y < count; ++y) e->rows[static_cast<std::size_t>(y)] = const_cast<JSAMPROW>(image.pixel(0, top + y));
  while (e->info.next_scanline < e->info.image_height) {
    const JDIMENSION line = e->info.next_scanline;
    jpeg_write_scanlines(&e->info, e->rows.data() + line, e->info.image_height - line);
  }
  jpeg_finish_compress(&e->info);
  jpeg_destroy_compress(&e->info);
  if (out) out->assign(e->memory, e->memory + e->memorySize);
  std::free(e->memory);
  return true;
}

// Where the parts of a whole JPEG written by libjpeg lie: the headers up to
// the scan, the scan header, and the coded data before the end marker.
struct JpegParts {
  std::size_t sof = 0;   // the frame header's marker
  std::size_t sos = 0;   // the scan header's marker
  std::size_t data = 0;  // the first byte of coded data
  std::size_t end = 0;   // the end marker
};

std::optional<JpegParts> findParts(const std::vector<std::uint8_t>& b) {
  JpegParts parts;
  for (std::size_t i = 2; i + 4 <= b.size() && b[i] == 0xFF;) {
    const std::size_t length = static_cast<std::size_t>(b[i + 2]) << 8 | b[i + 3];
    if (b[i + 1] == 0xC0) parts.sof = i;
    if (b[i + 1] == 0xDA) {
      parts.sos = i;
      parts.data = i + 2 + length;
      break;
    }
    i += 2 + length;
  }
  if (!parts.sof || !parts.sos || b.size() < parts.data + 2 || b[b.size() - 2] != 0xFF || b.back() != 0xD9) {
    return std::nullopt;
  }
  parts.end = b.size() - 2;
  return parts;
}

}  // namespace

bool writeJpeg(const PageImage& image, std::FILE* file, int quality, int threads) {
  if (image.empty()) return false;
  quality = normalisedQuality(quality);
  // Bands of whole block rows are coded on their own and joined by restart
  // markers: the same pixels as one pass, written by several threads. A
  // restart interval counts at most 65535 blocks.
  const int side = mcuSide(quality);
  const int blockRows = (image.height() + side - 1) / side, blocksPerRow = (image.width() + side - 1) / side;
  int bandBlockRows = (blockRows + std::max(threads, 1) - 1) / std::max(threads, 1);
  bandBlockRows = std::min(bandBlockRows, std::max(1, 65535 / blocksPerRow));
  const int bands = (blockRows + bandBlockRows - 1) / bandBlockRows;
  if (threads <= 1 || bands <= 1) return compressRows(image, 0, image.height(), quality, file, nullptr);

  std::vector<std::vector<std::uint8_t>> coded(static_cast<std::size_t>(bands));
  std::vector<char> done(static_cast<std::size_t>(bands), 0);
  auto codeBand = [&](int band) {
    const int top = band * bandBlockRows * side, count = std::min(image.height() - top, bandBlockRows * side);
    done[static_cast<std::size_t>(band)] =
        compressRows(image, top, count, quality, nullptr, &coded[static_cast<std::size_t>(band)]);
  };
  std::vector<std::thread> helpers;
  for (int band = 1; band < bands; ++band) {
    try {
      helpers.emplace_back(codeBand, band);
    } catch (const std::system_error&) {
      codeBand(band);  // no thread to spare: code it here
    }
  }
  codeBand(0);
  for (auto& t : helpers) t.join();
  if (std::find(done.begin(), done.end(), 0) != done.end()) return false;

  std::vector<JpegParts> parts;
  for (const auto& bytes : coded) {
    const auto p = findParts(bytes);
    if (!p) return false;
    parts.push_back(*p);
  }
  // The first band's headers, with the whole height and the restart interval.
  std::vector<std::uint8_t> head(coded[0].begin(), coded[0].begin() + static_cast<long>(parts[0].sos));
  head[parts[0].sof + 5] = static_cast<std::uint8_t>(image.height() >> 8);
  head[parts[0].sof + 6] = static_cast<std::uint8_t>(image.height() & 0xFF);
  const unsigned interval = static_cast<unsigned>(bandBlockRows * blocksPerRow);
  const std::uint8_t restartInterval[] = {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(interval >> 8),
                                          static_cast<std::uint8_t>(interval & 0xFF)};
  head.insert(head.end(), std::begin(restartInterval), std::end(restartInterval));
  head.insert(head.end(), coded[0].begin() + static_cast<long>(parts[0].sos),
              coded[0].begin() + static_cast<long>(parts[0].data));
  bool written = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  for (std::size_t band = 0; band < coded.size() && written; ++band) {
    if (band > 0) {
      const std::uint8_t restart[] = {0xFF, static_cast<std::uint8_t>(0xD0 + (band - 1) % 8)};
      written = std::fwrite(restart, 1, 2, file) == 2;
    }
    const std::size_t size = parts[band].end - parts[band].data;
    written = written && std::fwrite(coded[band].data() + parts[band].data, 1, size, file) == size;
  }
  const std::uint8_t end[] = {0xFF, 0xD9};
  return written && std::fwrite(end, 1, 2, file) == 2;
}

}  // namespace tilepress
