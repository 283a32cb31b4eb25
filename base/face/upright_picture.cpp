/*
 * Decodes in stages: the header is parsed for format, stored size and orientation, the embedded
 * colour profile is taken out, then libjpeg or stb_image produces pixels, whose colours go through
 * that profile before they are turned upright. The pixel limit is tested on the header's size and
 * again on the size the decoder reports, since the header may yield 0. Sizes stay in stored
 * orientation until the very end. libjpeg errors travel by longjmp and surface as an empty matrix,
 * while exceptions are turned into a status.
 */
#include "base/face/upright_picture.h"

// Decoders: libjpeg-turbo for JPEG (it decodes straight at 1/2, 1/4 or 1/8 of
// the size), stb_image for PNG, BMP and GIF. OpenCV's own codecs are not used:
// their library pulls in dozens of others at start-up.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <opencv2/imgproc.hpp>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "base/face/picture_header.h"
#include "base/pictures/embedded_icc_profile.h"
#include "base/pictures/icc_to_srgb.h"

namespace face {
namespace {

// `manager` has to stay the first member: libjpeg hands back only a pointer to it, and jpegFail
// casts that to the whole struct to reach `jump`.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, so it jumps back to the setjmp in runJpeg,
// which then cleans up and returns false.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr) {}

// Input and output of one decode, owned by decodeJpeg so that the pixel vector lies outside the
// frame longjmp returns to and is still destroyed normally.
struct JpegJob {
  const uint8_t* data = nullptr;
  size_t size = 0;
  int reduction = 1;
  std::vector<uint8_t> pixels;  // BGR, or CMYK when `cmyk`
  int width = 0;
  int height = 0;
  bool cmyk = false;
  bool adobe = false;
};

// Only trivially destructible locals here: libjpeg reports errors by longjmp.
bool runJpeg(JpegJob* job) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.output_message = jpegQuiet;  // warnings of damaged data are not ours to print
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(&info, TRUE);
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned>(job->reduction);
  // libjpeg turns YCCK into CMYK but neither of them into RGB, so four-ink files come out as four
  // bytes a pixel and decodeJpeg converts them.
  job->cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  job->adobe = info.saw_Adobe_marker;
  info.out_color_space = job->cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&info);
  // The limit applies to the reduced size, known here before the pixel buffer is allocated.
  if (int64_t(info.output_width) * info.output_height > kMaxPicturePixels) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  job->width = int(info.output_width);
  job->height = int(info.output_height);
  const size_t stride = size_t(info.output_width) * size_t(info.output_components);
  job->pixels.resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row address is worked out afresh on
    // each pass.
    JSAMPROW row = job->pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The photo's colours by the profile its file carries (none: sRGB), as the
// rest of the program sees them. A profile that cannot be applied leaves them
// as they are.
void intoSrgb(const std::vector<uint8_t>& profile, base::IccLayout layout, uint8_t* pixels, int width, int height,
              size_t stride) {
  if (!profile.empty()) base::iccToSrgb(profile, layout, layout, pixels, width, height, std::ptrdiff_t(stride));
}

cv::Mat decodeJpeg(std::span<const uint8_t> bytes, int reduction, const std::vector<uint8_t>& profile) {
  JpegJob job;
  job.data = bytes.data();
  job.size = bytes.size();
  job.reduction = reduction;
  if (!runJpeg(&job) || job.width <= 0 || job.height <= 0) return {};
  if (!job.cmyk) {
    // The inner matrix only borrows job.pixels, which ends with this function; the clone owns its
    // pixels.
    cv::Mat bgr = cv::Mat(job.height, job.width, CV_8UC3, job.pixels.data()).clone();
    intoSrgb(profile, base::IccLayout::Bgr, bgr.data, bgr.cols, bgr.rows, bgr.step);
    return bgr;
  }
  if (!profile.empty()) {
    // Inks through their profile, in the four bytes each pixel has.
    const auto inks = job.adobe ? base::IccLayout::InvertedCmyk : base::IccLayout::Cmyk;
    // Converts in place, as inks and BGRA both take four bytes. Any outcome but Converted falls
    // through to the plain formula below.
    if (base::iccToSrgb(profile, inks, base::IccLayout::Bgra, job.pixels.data(), job.width, job.height,
                        std::ptrdiff_t(job.width) * 4) == base::IccOutcome::Converted) {
      cv::Mat bgr;
      cv::cvtColor(cv::Mat(job.height, job.width, CV_8UC4, job.pixels.data()), bgr, cv::COLOR_BGRA2BGR);
      return bgr;
    }
  }
  // CMYK (print files): Adobe writers store the inks inverted.
  cv::Mat bgr(job.height, job.width, CV_8UC3);
  for (int y = 0; y < job.height; ++y) {
    const uint8_t* in = job.pixels.data() + size_t(y) * job.width * 4;
    auto* out = bgr.ptr<uint8_t>(y);
    for (int x = 0; x < job.width; ++x, in += 4, out += 3) {
      // Both cases become 255 for no ink. A plain cyan of 55 and black of 127 give 200 and 128, so
      // red is 200 * 128 / 255 = 100.
      const int c = job.adobe ? in[0] : 255 - in[0], m = job.adobe ? in[1] : 255 - in[1];
      const int ye = job.adobe ? in[2] : 255 - in[2], k = job.adobe ? in[3] : 255 - in[3];
      out[0] = uint8_t(ye * k / 255);
      out[1] = uint8_t(m * k / 255);
      out[2] = uint8_t(c * k / 255);
    }
  }
  return bgr;
}

// Takes every format but JPEG; what stb_image was not built to read fails at its info call and
// gives an empty matrix.
cv::Mat decodeOther(std::span<const uint8_t> bytes, const std::vector<uint8_t>& profile) {
  if (bytes.size() > size_t(INT32_MAX)) return {};
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = int(bytes.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &w, &h, &channels) || w <= 0 || h <= 0) return {};
  if (int64_t(w) * h > kMaxPicturePixels) return {};
  // The final 3 asks for RGB whatever the file holds, so rows are w * 3 bytes without padding.
  stbi_uc* rgb = stbi_load_from_memory(data, length, &w, &h, &channels, 3);
  if (!rgb) return {};
  intoSrgb(profile, base::IccLayout::Rgb, rgb, w, h, size_t(w) * 3);
  cv::Mat bgr;
  cv::cvtColor(cv::Mat(h, w, CV_8UC3, rgb), bgr, cv::COLOR_RGB2BGR);
  stbi_image_free(rgb);
  return bgr;
}

}  // namespace

// Orientations 5 to 8 transpose first, which swaps the sides, then mirror. For 6, the stored pixel
// (x, y) moves to (y, x) and then to (height - 1 - y, x), a quarter turn clockwise.
void applyOrientation(cv::Mat& m, int orientation) {
  switch (orientation) {
    case 2: cv::flip(m, m, 1); break;
    case 3: cv::flip(m, m, -1); break;
    case 4: cv::flip(m, m, 0); break;
    case 5: cv::transpose(m, m); break;
    case 6: cv::transpose(m, m); cv::flip(m, m, 1); break;
    case 7: cv::transpose(m, m); cv::flip(m, m, -1); break;
    case 8: cv::transpose(m, m); cv::flip(m, m, 0); break;
    default: break;
  }
}

DecodeStatus decodeUpright(std::span<const uint8_t> bytes, int minShorterSide, UprightPicture& out) {
  // Cleared first, so each failure leaves an empty picture and not the caller's earlier one.
  out = {};
  if (bytes.empty()) return DecodeStatus::kUndecodable;
  const PictureHeader header = readPictureHeader(bytes);
  if (int64_t(header.width) * header.height > kMaxPicturePixels) return DecodeStatus::kTooLarge;

  cv::Mat stored;
  int storedWidth = 0, storedHeight = 0;
  try {
    const std::vector<uint8_t> profile = base::embeddedIccProfile(bytes.data(), std::int64_t(bytes.size())).profile;
    if (header.format == PictureFormat::Jpeg) {
      // Decoding at a fraction of the size saves most of the time and memory.
      int reduction = 1;
      const int shorter = std::min(header.width, header.height);
      // Tries the strongest reduction first. With 4000 x 3000 stored and 700 wanted, 3000 / 8 =
      // 375 is too small and 3000 / 4 = 750 will do. An unknown size keeps 1.
      for (int k : {8, 4, 2}) {
        if (shorter > 0 && shorter / k >= minShorterSide) {
          reduction = k;
          break;
        }
      }
      stored = decodeJpeg(bytes, reduction, profile);
      if (stored.empty()) return DecodeStatus::kUndecodable;
      storedWidth = stored.cols;
      storedHeight = stored.rows;
      if (reduction > 1) {
        // The full size is the frame header's, checked against what was decoded.
        if (stored.cols != (header.width + reduction - 1) / reduction ||
            stored.rows != (header.height + reduction - 1) / reduction) {
          return DecodeStatus::kUndecodable;
        }
        storedWidth = header.width;
        storedHeight = header.height;
      }
    } else {
      stored = decodeOther(bytes, profile);
      if (stored.empty()) return DecodeStatus::kUndecodable;
      storedWidth = stored.cols;
      storedHeight = stored.rows;
    }
    applyOrientation(stored, header.orientation);
  } catch (const std::bad_alloc&) {
    return DecodeStatus::kTooLarge;
  } catch (const cv::Exception&) {
    return DecodeStatus::kUndecodable;
  }
  // Orientations 5 to 8 swap the sides. A 4000 x 3000 photo decoded at a quarter with orientation
  // 6 has 750 x 1000 pixels in `bgr` but reports 3000 x 4000.
  const bool turned = header.orientation >= 5;
  out.bgr = std::move(stored);
  out.width = turned ? storedHeight : storedWidth;
  out.height = turned ? storedWidth : storedHeight;
  out.orientation = header.orientation;
  return DecodeStatus::kOk;
}

}  // namespace face
