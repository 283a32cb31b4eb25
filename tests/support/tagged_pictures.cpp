/*
 * Writes flat-coloured pictures with colour profiles and works out, through LittleCMS, the sRGB
 * colour each should show. Profiles are built in memory, either from primaries and a curve or by
 * sampling a function into a table, and saved() turns them into the bytes that the JPEG and PNG
 * writers embed. writeTaggedPictures() pairs each file with its expected colour. One failure
 * empties the whole result, so a caller does not get a partial set.
 */
#include "tests/support/tagged_pictures.h"

// jpeglib.h needs FILE and size_t declared first.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include <jpeglib.h>
#include <lcms2.h>
#include <libheif/heif.h>
#include <zlib.h>

namespace testutil {

namespace {

using Bytes = std::vector<std::uint8_t>;

// A LittleCMS profile handle is a plain void pointer, so unique_ptr<void> needs this deleter to
// close it; a null handle is skipped.
struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// Only the chromaticity matters to the profiles below, so the luminance is fixed at 1.
cmsCIExyY xy(double x, double y) { return {x, y, 1.0}; }

// Takes over `curve` and frees it once the profile has been made, because the profile's tags hold
// copies. The three channels share the one curve, so a caller passes a freshly built one and must
// not use it afterwards.
Profile rgbProfile(cmsCIExyY white, cmsCIExyY red, cmsCIExyY green, cmsCIExyY blue, cmsToneCurve* curve,
                   double version) {
  const cmsCIExyYTRIPLE primaries{red, green, blue};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  Profile p(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  cmsSetProfileVersion(p.get(), version);
  return p;
}

Profile proPhoto() {
  // The white point here is D50, unlike the D65 of the two profiles below; LittleCMS adapts the
  // primaries to the profile connection space when it creates the profile.
  return rgbProfile(xy(0.3457, 0.3585), xy(0.7347, 0.2653), xy(0.1596, 0.8404), xy(0.0366, 0.0001),
                    cmsBuildGamma(nullptr, 1.8), 2.1);
}

Profile adobeRgb() {
  return rgbProfile(xy(0.3127, 0.3290), xy(0.64, 0.33), xy(0.21, 0.71), xy(0.15, 0.06),
                    cmsBuildGamma(nullptr, 563.0 / 256.0), 2.1);
}

Profile displayP3() {
  // In the order LittleCMS expects for type 4: g, a, b, c, d, meaning (a*x + b)^g from d upwards
  // and c*x below it. At x = 1 this gives (1/1.055 + 0.055/1.055)^2.4 = 1, and at x = 0.02 the
  // straight part gives about 0.00155.
  const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  return rgbProfile(xy(0.3127, 0.3290), xy(0.68, 0.32), xy(0.265, 0.69), xy(0.15, 0.06),
                    cmsBuildParametricToneCurve(nullptr, 4, srgbCurve), 4.3);
}

// A profile of device values to Lab through a table alone, as printers' and
// some cameras' profiles are: Qt's colour spaces cannot apply it.
using LabOf = void (*)(const double* device, cmsCIELab* lab);

// Samples `labOf` at each node of a grid with `gridPoints` steps per channel, so the cost grows as
// a power of the channels: 17 points for RGB make 4913 nodes, 9 points for CMYK make 6561. At most
// four channels fit the sampler's buffer.
Profile tableProfile(cmsColorSpaceSignature space, int channels, int gridPoints, LabOf labOf) {
  Profile p(cmsCreateProfilePlaceholder(nullptr));
  cmsSetProfileVersion(p.get(), 4.3);
  cmsSetDeviceClass(p.get(), space == cmsSigCmykData ? cmsSigOutputClass : cmsSigInputClass);
  cmsSetColorSpace(p.get(), space);
  cmsSetPCS(p.get(), cmsSigLabData);
  cmsWriteTag(p.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, channels, 3);
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, gridPoints, channels, 3, nullptr);
  // LittleCMS takes a C function pointer, so the lambda cannot capture; what it needs travels
  // through this struct. Sampling ends before the function returns, so a local is enough.
  struct Cargo {
    LabOf labOf;
    int channels;
  } cargo{labOf, channels};
  cmsStageSampleCLut16bit(
      table,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* data) -> cmsInt32Number {
        const auto* c = static_cast<const Cargo*>(data);
        double device[4] = {};
        for (int i = 0; i < c->channels; ++i) device[i] = in[i] / 65535.0;
        cmsCIELab lab;
        c->labOf(device, &lab);
        // The table stores 16-bit encoded Lab, not floating-point values, so each sample is
        // encoded before it is stored.
        cmsFloat2LabEncoded(out, &lab);
        return 1;
      },
      &cargo, 0);
  // Curves on both sides of the table, as the tag's layout asks (here they change nothing).
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, channels, nullptr));
  // The pipeline owns its stages from here on, so `table` is freed along with it and not on its
  // own.
  cmsPipelineInsertStage(lut, cmsAT_END, table);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  // The tag gets its own copy of the pipeline, which is why the pipeline is freed straight after.
  cmsWriteTag(p.get(), cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  return p;
}

// sRGB (0..1) to Lab.
void labOfSrgb(const double* rgb, cmsCIELab* lab) {
  // Built on the first call and then reused, since the table sampler calls this once for each
  // node.
  static const cmsHTRANSFORM toLab = [] {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), labProfile = cmsCreateLab4Profile(nullptr);
    return cmsCreateTransform(srgb, TYPE_RGB_DBL, labProfile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  }();
  cmsDoTransform(toLab, rgb, lab, 1);
}

// Inks of a printing press's hues, each taking away what it absorbs.
void labOfInks(const double* cmyk, cmsCIELab* lab) {
  // One row per ink (cyan, magenta, yellow), holding the share of red, green and blue left at full
  // strength. Full cyan alone turns white into 0, 0.62, 0.88; half cyan gives 0.5, 0.81, 0.94.
  const double inks[3][3] = {{0.0, 0.62, 0.88}, {0.93, 0.0, 0.55}, {1.0, 0.95, 0.0}};
  double rgb[3] = {1, 1, 1};
  for (int ink = 0; ink < 3; ++ink)
    for (int c = 0; c < 3; ++c) rgb[c] *= 1 - cmyk[ink] * (1 - inks[ink][c]);
  // Black dims the three channels alike, and full black still leaves 8 percent.
  for (double& c : rgb) c *= 1 - 0.92 * cmyk[3];
  labOfSrgb(rgb, lab);
}

// A camera profile's way of bending colours: sRGB with its channels mixed.
void labOfMixedRgb(const double* rgb, cmsCIELab* lab) {
  // The weights of each row add up to 1, so greys and white stay as they are and only coloured
  // values shift.
  const double mixed[3] = {0.8 * rgb[0] + 0.2 * rgb[1], 0.1 * rgb[0] + 0.7 * rgb[1] + 0.2 * rgb[2],
                           0.25 * rgb[1] + 0.75 * rgb[2]};
  labOfSrgb(mixed, lab);
}

// The first call, without a buffer, only asks for the size; the second fills the buffer. A profile
// that cannot be saved comes out empty, which writeTaggedPictures() tests for.
Bytes saved(const Profile& p) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p.get(), nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(p.get(), bytes.data(), &size);
  return bytes;
}

// The sRGB colour `profile` gives the 8-bit `colour` (RGB or CMYK with 255
// full ink), by the profile's perceptual rendering.
std::array<int, 3> inSrgb(const Profile& profile, const std::vector<std::uint8_t>& colour) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // The number of components picks the pixel format: four bytes are read as CMYK, otherwise three
  // as RGB.
  const bool cmyk = colour.size() == 4;
  cmsHTRANSFORM t = cmsCreateTransform(profile.get(), cmyk ? TYPE_CMYK_8 : TYPE_RGB_8, srgb, TYPE_RGB_8,
                                       INTENT_PERCEPTUAL, 0);
  std::uint8_t out[3] = {};
  cmsDoTransform(t, colour.data(), out, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(srgb);
  return {out[0], out[1], out[2]};
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open also makes the write fail, so this one test covers both.
  return bool(f);
}

// A flat JPEG at quality 100 without chroma sampling; `samples` are its
// pixel's components (3, or 4 stored as Adobe's programs store CMYK).
bool writeJpeg(const std::string& path, int width, int height, const std::vector<std::uint8_t>& samples,
               const Bytes& profile) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler has to be in place before jpeg_create_compress(), which may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = int(samples.size());
  info.in_color_space = samples.size() == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults depend on the input colour space set above, and they overwrite quality and
  // sampling, so both are set after this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  // The defaults halve the chroma resolution of an RGB picture; factors of 1 keep each component
  // at full size.
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  // The profile goes into marker segments, which must be written after compression starts and
  // before the first scanline.
  if (!profile.empty()) jpeg_write_icc_profile(&info, profile.data(), unsigned(profile.size()));
  std::vector<std::uint8_t> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), samples.begin(), samples.end());
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // Closing flushes the remaining bytes, so a write that fails late is still reported.
  return std::fclose(f) == 0;
}

void putBig32(Bytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data. A 13-byte IHDR
// therefore takes 4 + 4 + 13 + 4 = 25 bytes.
void pngChunk(Bytes& png, const char* type, const Bytes& data) {
  putBig32(png, std::uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  putBig32(png, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

Bytes deflated(const Bytes& raw) {
  // `size` goes in as the buffer's capacity, the worst case for this input, and comes back as the
  // bytes used.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), uLong(raw.size()));
  out.resize(size);
  return out;
}

// A flat RGB PNG with the profile in an iCCP chunk.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              const Bytes& profile) {
  Bytes header;
  putBig32(header, std::uint32_t(width));
  putBig32(header, std::uint32_t(height));
  // 8 bits a sample, colour type 2 (RGB), then deflate, standard filtering and no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});
  // The profile's name, the null that ends it, and compression method 0; the deflated profile
  // follows.
  Bytes iccp{'p', 'r', 'o', 'f', 'i', 'l', 'e', 0, 0};
  const Bytes packed = deflated(profile);
  iccp.insert(iccp.end(), packed.begin(), packed.end());
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    // Each row starts with its filter type, 0 for none. At 64 × 48 that makes 48 * (1 + 3 * 64) =
    // 9264 raw bytes.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.insert(raw.end(), rgb.begin(), rgb.end());
  }
  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  pngChunk(png, "IHDR", header);
  // The profile chunk has to come before the picture data.
  pngChunk(png, "iCCP", iccp);
  pngChunk(png, "IDAT", deflated(raw));
  pngChunk(png, "IEND", {});
  return writeFile(path, png);
}

// A flat HEIF whose colr box describes its numbers as Display P3.
bool writeP3Heif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  // The chain stops at the first failure and leaves later pointers null, which the clean-up at the
  // end tests for. Without an HEVC encoder the function returns false.
  bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
            heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code ==
                heif_error_Ok &&
            heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok;
  if (ok) {
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are `stride` bytes apart, which may be more than width * 3, so each row's start is
    // computed from it.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) std::copy(rgb.begin(), rgb.end(), plane + y * stride + x * 3);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    // These primaries together with the sRGB transfer curve are what Display P3 means.
    nclx->color_primaries = heif_color_primaries_SMPTE_EG_432_1;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    ok = heif_image_set_nclx_color_profile(image, nclx).code == heif_error_Ok;
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoding_options* options = heif_encoding_options_alloc();
    // Written as the file's colr box, which libheif leaves out by default.
    options->output_nclx_profile = nclx;
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    ok = ok && heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok &&
         heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    // The options only point at `nclx`, so it has to live until encoding is over.
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(context);
  return ok;
}

}  // namespace

std::vector<TaggedPicture> writeTaggedPictures(const std::string& folder, int width, int height) {
  std::vector<TaggedPicture> pictures;
  bool ok = true;
  // `written` comes from a writer call in the argument list, so the file is on disk before its row
  // is added. A failure is only noted here, and the rows are dropped at the end.
  const auto add = [&](std::string name, std::string file, std::array<int, 3> expected, bool written, bool heif = false) {
    ok = ok && written;
    pictures.push_back({std::move(name), std::move(file), expected, heif});
  };
  const std::vector<std::uint8_t> brownRed{158, 62, 22}, red{200, 40, 60}, orange{230, 90, 40}, green{60, 170, 90};
  const std::string at = folder + "/";

  // writeJpeg() leaves out an empty profile without failing, so profiles that cannot be saved are
  // caught here.
  for (const Profile& p : {proPhoto(), adobeRgb(), displayP3(), Profile(cmsCreate_sRGBProfile())})
    ok = ok && !saved(p).empty();
  add("ProPhoto RGB JPEG", at + "prophoto.jpg", inSrgb(proPhoto(), brownRed),
      writeJpeg(at + "prophoto.jpg", width, height, brownRed, saved(proPhoto())));
  add("Adobe RGB JPEG", at + "adobe.jpg", inSrgb(adobeRgb(), red),
      writeJpeg(at + "adobe.jpg", width, height, red, saved(adobeRgb())));
  add("Display P3 JPEG", at + "p3.jpg", inSrgb(displayP3(), orange),
      writeJpeg(at + "p3.jpg", width, height, orange, saved(displayP3())));
  {
    Profile srgb(cmsCreate_sRGBProfile());
    add("sRGB JPEG", at + "srgb.jpg", {green[0], green[1], green[2]},
        writeJpeg(at + "srgb.jpg", width, height, green, saved(srgb)));
  }
  // A profile cut short: ignored, the numbers taken as sRGB.
  Bytes damaged = saved(adobeRgb());
  // A third of the bytes is still not empty, so writeJpeg() embeds it.
  damaged.resize(damaged.size() / 3);
  add("JPEG with a damaged profile", at + "damaged.jpg", {red[0], red[1], red[2]},
      writeJpeg(at + "damaged.jpg", width, height, red, damaged));
  add("ProPhoto RGB PNG", at + "prophoto.png", inSrgb(proPhoto(), brownRed),
      writePng(at + "prophoto.png", width, height, brownRed, saved(proPhoto())));
  const Profile mixed = tableProfile(cmsSigRgbData, 3, 17, labOfMixedRgb);
  ok = ok && !saved(mixed).empty();
  add("PNG with a table profile", at + "table.png", inSrgb(mixed, green),
      writePng(at + "table.png", width, height, green, saved(mixed)));
  const Profile press = tableProfile(cmsSigCmykData, 4, 9, labOfInks);
  ok = ok && !saved(press).empty();
  const std::vector<std::uint8_t> inks{10, 180, 160, 30};
  std::vector<std::uint8_t> adobeSamples;
  // Adobe's CMYK JPEGs store ink inverted: 10, 180, 160, 30 become 245, 75, 95, 225. inSrgb() gets
  // the values as they were, with 255 as full ink.
  for (const std::uint8_t ink : inks) adobeSamples.push_back(std::uint8_t(255 - ink));
  add("CMYK JPEG", at + "cmyk.jpg", inSrgb(press, inks),
      writeJpeg(at + "cmyk.jpg", width, height, adobeSamples, saved(press)));
  add("Display P3 HEIF", at + "p3.heic", inSrgb(displayP3(), orange),
      writeP3Heif(at + "p3.heic", width, height, orange), true);
  if (!ok) pictures.clear();
  return pictures;
}

}  // namespace testutil
