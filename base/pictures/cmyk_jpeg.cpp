/*
 * Decodes four-component JPEG data with libjpeg, writing raw inks straight into the rows of a
 * 32-bit image, then converts them in place to sRGB through the profile. libjpeg does the coarse
 * reduction and a smooth scale the rest. An error jump, another component count, a failed image
 * allocation or an unusable profile each give a null image.
 */
#include "base/pictures/cmyk_jpeg.h"

// jpeglib.h needs FILE and size_t declared first.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <span>

#include <jpeglib.h>

#include "base/pictures/icc_to_srgb.h"

namespace pictures {

namespace {

// Everything the decoding touches after setjmp lives here, on the heap, so a
// jump back from libjpeg's error callback leaves nothing half made.
struct CmykDecoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump;
  QImage image;
};

[[noreturn]] void onError(j_common_ptr info) {
  std::longjmp(static_cast<CmykDecoder*>(info->client_data)->jump, 1);
}

void quiet(j_common_ptr, int) {}

}  // namespace

QImage decodeCmykJpeg(const QByteArray& bytes, const QByteArray& iccProfile, bool adobe, QSize scaledSize) {
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "Format_RGB32 is taken as B, G, R, A bytes");
  auto d = std::make_unique<CmykDecoder>();
  d->info.err = jpeg_std_error(&d->errors);
  d->errors.error_exit = onError;
  d->errors.emit_message = quiet;
  // Set before any libjpeg call that may fail, because onError finds the jump buffer through it.
  d->info.client_data = d.get();
  if (setjmp(d->jump)) {
    jpeg_destroy_decompress(&d->info);
    return {};
  }
  jpeg_create_decompress(&d->info);
  jpeg_mem_src(&d->info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d->info, TRUE);
  if (d->info.num_components != 4) {
    jpeg_destroy_decompress(&d->info);
    return {};
  }
  d->info.out_color_space = JCS_CMYK;
  d->info.scale_denom = 8;
  const bool scaled = scaledSize.isValid() && !scaledSize.isEmpty();
  // Picks the smallest eighth that covers the target: 4000 x 3000 for 1000 x 700 gives 500 x 375
  // at 1/8, then 1000 x 750 at 2/8. Without a target it starts at full size; a target beyond the
  // stored size also ends there and is enlarged afterwards.
  for (unsigned k = scaled ? 1 : 8; k <= 8; ++k) {
    d->info.scale_num = k;
    jpeg_calc_output_dimensions(&d->info);
    if (int(d->info.output_width) >= scaledSize.width() && int(d->info.output_height) >= scaledSize.height()) break;
  }
  jpeg_start_decompress(&d->info);
  // Four bytes a pixel, so each row has room for the four inks.
  d->image = QImage(int(d->info.output_width), int(d->info.output_height), QImage::Format_RGB32);
  if (d->image.isNull()) {
    jpeg_destroy_decompress(&d->info);
    return {};
  }
  while (d->info.output_scanline < d->info.output_height) {
    JSAMPROW row = d->image.scanLine(int(d->info.output_scanline));
    jpeg_read_scanlines(&d->info, &row, 1);
  }
  jpeg_finish_decompress(&d->info);
  jpeg_destroy_decompress(&d->info);
  QImage image = std::move(d->image);
  const std::span profile(reinterpret_cast<const std::uint8_t*>(iccProfile.constData()), std::size_t(iccProfile.size()));
  const base::IccOutcome outcome =
      base::iccToSrgb(profile, adobe ? base::IccLayout::InvertedCmyk : base::IccLayout::Cmyk, base::IccLayout::Bgra,
                      image.bits(), image.width(), image.height(), image.bytesPerLine());
  if (outcome != base::IccOutcome::Converted) return {};
  if (scaled && image.size() != scaledSize)
    image = image.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

}  // namespace pictures
