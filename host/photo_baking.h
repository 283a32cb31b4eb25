// Parallel photo baking: `bakeImagesForPrinting` renders photos onto canvases on worker threads and writes JPEG files.
#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"

namespace host {

struct BakeRequest {
  std::string sourcePath;  // UTF-8
  std::string framePath;   // empty: no frame
  int canvasWidth = 0;
  int canvasHeight = 0;
  double imageScale = 1.0;  // zoom on top of the cover scale
  double offsetX = 0;       // shift of the photo in canvas pixels
  double offsetY = 0;
  bool rotateForOutput = false;  // photo and frame a quarter turn clockwise
  // Colour values are carried with the request; no step of the bake applies them.
  float exposure = 0.5f;
  float brightness = 0.5f;
  float contrast = 0;
  float saturation = 0.5f;
  float grayscale = 0;
  float hue = 0;
  float temperature = 0;
  float blur = 0;
  float sharpness = 0;
  float stroke = 0;  // border strength; none at 0 or below
  bool strokeExternal = false;
  std::uint32_t strokeColor = 0xFF000000u;  // ARGB
  float strokeScale = 1.0f;
};

struct BakeResult {
  std::string bakedPath;  // the JPEG written; empty on failure
  bool success = false;
  std::string error;      // why not; empty on success
  int index = -1;         // position among the accepted requests; -1 until handled
};

// Worker threads for a call: `maxThreads` when above 0, else the hardware
// threads less one (1 when the system reports 0 or 1); always 1..8.
int bakeThreadCount(int maxThreads, unsigned hardwareThreads);

// The photo decoded upright; reduced while decoding when its cover fit to
// requiredWidth × requiredHeight shrinks it by more than a quarter on a side.
QImage LoadImageForBake(const std::string& path, int requiredWidth, int requiredHeight);

// The canvas: white, the photo covering it (zoomed, shifted, turned), the
// stroke border and the frame on top. Null, with the reason, on failure.
QImage RenderImageWithEffects(const BakeRequest& request, std::string* error = nullptr);

BakeResult BakeSingleImage(const BakeRequest& request, int index, const std::filesystem::path& outputDir,
                           const std::string& colorProfile, int jpegQuality);

// Bakes every request into a fresh folder below the working folder; one
// result per request, in request order.
std::vector<BakeResult> BakeImagesParallel(const std::vector<BakeRequest>& requests, int maxThreads,
                                           const std::string& colorProfile, int jpegQuality);

void handleBakeImagesForPrinting(HostContext& ctx, const engine::Value& args,
                                 std::unique_ptr<engine::MethodResult> result);

}  // namespace host
