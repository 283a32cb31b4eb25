/*
 * Samples the alpha and compares the sides of a picture file to answer what kind of frame it may
 * be. Each public coroutine passes a plain judge function to judgeOnWorker, which decodes the file
 * and runs the judge on the same worker, so the judges see only a QImage and share no state. A
 * null image stands for a file that cannot be read, and each judge has its own answer to it. The
 * frame kind is sought in the file name first, which needs no decoding.
 */
#include "app/features/home/frame_inference.h"

#include <QFileInfo>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/tr.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/picture_decoder.h"

namespace frame_inference {
namespace {

constexpr qint64 kTransparencySamples = 50000;
constexpr int kBoundsSamplesPerSide = 200;
constexpr int kVisibleAlphaAbove = 10;

// Rounding up keeps the samples within the limit: 120,000 pixels over 50,000 give a step of 3 and
// 40,000 samples, where a step of 2 would take 60,000.
qint64 ceilDiv(qint64 a, qint64 b) { return (a + b - 1) / b; }

// |width / height - 1| > 0.08, in integers so that exactly 0.08 counts as square.
bool clearlyNotSquare(qint64 width, qint64 height) { return 25 * std::abs(width - height) > 2 * height; }

bool hasTransparency(const QImage& picture) {
  if (picture.isNull()) return false;
  const qint64 width = picture.width();
  const qint64 n = width * picture.height();
  const qint64 step = std::clamp<qint64>(ceilDiv(n, kTransparencySamples), 1, n);
  for (qint64 k = 0; k < n; k += step) {
    // The running index is split back into a position: in a picture 4000 wide, 8400 is x 400 in
    // row 2.
    if (qAlpha(picture.pixel(int(k % width), int(k / width))) < 255) return true;
  }
  return false;
}

std::optional<ContentBounds> contentBounds(const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  const int width = picture.width();
  const int height = picture.height();
  // Each side has its own step, and the edges found are sampled positions: at 1000 wide the step
  // is 5, so the last column looked at is 995.
  const int stepX = int(std::clamp<qint64>(ceilDiv(width, kBoundsSamplesPerSide), 1, width));
  const int stepY = int(std::clamp<qint64>(ceilDiv(height, kBoundsSamplesPerSide), 1, height));
  std::optional<ContentBounds> bounds;
  for (int y = 0; y < height; y += stepY) {
    for (int x = 0; x < width; x += stepX) {
      if (qAlpha(picture.pixel(x, y)) <= kVisibleAlphaAbove) continue;
      if (!bounds) {
        bounds = ContentBounds{x, y, x, y};
        continue;
      }
      bounds->left = std::min(bounds->left, x);
      bounds->top = std::min(bounds->top, y);
      bounds->right = std::max(bounds->right, x);
      bounds->bottom = std::max(bounds->bottom, y);
    }
  }
  return bounds;
}

// Only the words are lowered here; the text must come in lower case already.
bool containsAny(const QString& text, std::initializer_list<QString> words) {
  for (const QString& word : words)
    if (text.contains(word.toLower())) return true;
  return false;
}

std::optional<FrameInference> inferFromName(const QString& fileName) {
  const QString name = fileName.toLower();
  // The first group that matches wins, so a name with both "polaroid" and "landscape" is a
  // Polaroid.
  if (containsAny(name, {QStringLiteral("polaroid"), loc::tr("פולארויד")}))
    return FrameInference{InferredFrameType::Polaroid, false};
  if (containsAny(name, {QStringLiteral("portrait"), QStringLiteral("vertical"), loc::tr("אורך")}))
    return FrameInference{InferredFrameType::Portrait, false};
  if (containsAny(name, {QStringLiteral("land"), QStringLiteral("landscape"), QStringLiteral("horizontal"),
                         loc::tr("רוחב")}))
    return FrameInference{InferredFrameType::Landscape, false};
  return std::nullopt;
}

FrameInference byProportions(qint64 width, qint64 height) {
  return {width > height ? InferredFrameType::Landscape : InferredFrameType::Portrait, false};
}

FrameInference inferFromPicture(const QImage& picture) {
  const FrameInference guess{InferredFrameType::Portrait, true};
  if (picture.isNull()) return guess;
  // By this test 108 x 100 is still square (200 > 200 fails), while 109 x 100 is a landscape (225
  // > 200).
  if (clearlyNotSquare(picture.width(), picture.height())) return byProportions(picture.width(), picture.height());
  if (const auto bounds = contentBounds(picture)) {
    // Bounds are inclusive, hence the 1 added. On a square canvas, content from 200 to 795 across
    // and 0 to 995 down measures 596 x 996 and makes a portrait.
    const qint64 cw = std::max(1, bounds->right - bounds->left + 1);
    const qint64 ch = std::max(1, bounds->bottom - bounds->top + 1);
    if (clearlyNotSquare(cw, ch)) return byProportions(cw, ch);
  }
  return guess;
}

// Decodes `path` on a worker of `pool` and answers `judge` of the picture
// (null when the file cannot be read or decoded); nullopt when the file gave
// no answer in time.
template <class T>
QCoro::Task<std::optional<T>> judgeOnWorker(FileWorkPool& pool, QString path, T (*judge)(const QImage&)) {
  // The work captures copies only, so it does not depend on this coroutine's frame.
  QFuture<std::optional<T>> work = pool.run(path, [path, judge] {
    try {
      // Opening a pipe waits for a writer that may never come.
      if (!QFileInfo(path).isFile()) return judge(QImage());
      return judge(PictureDecoder::decode(path));
    } catch (...) {
      // An exception gets the null picture's answer, which leaves nullopt to mean that no answer
      // came in time.
      return judge(QImage());
    }
  });
  co_return co_await work;
}

}  // namespace

QCoro::Task<std::optional<bool>> isPngWithTransparency(FileWorkPool& pool, QString path) {
  QCoro::Task<std::optional<bool>> judging = judgeOnWorker<bool>(pool, std::move(path), &hasTransparency);
  co_return co_await std::move(judging);
}

// A word in the name settles the kind without touching the file, so even an unreadable one gets an
// unambiguous answer.
QCoro::Task<std::optional<FrameInference>> inferFrameTypeForPng(FileWorkPool& pool, QString path, QString fileName) {
  // The words are read on this thread: they are translated texts.
  if (const auto byName = inferFromName(fileName)) co_return *byName;
  QCoro::Task<std::optional<FrameInference>> judging =
      judgeOnWorker<FrameInference>(pool, std::move(path), &inferFromPicture);
  co_return co_await std::move(judging);
}

QCoro::Task<std::optional<std::optional<ContentBounds>>> computeContentBounds(FileWorkPool& pool, QString path) {
  QCoro::Task<std::optional<std::optional<ContentBounds>>> judging =
      judgeOnWorker<std::optional<ContentBounds>>(pool, std::move(path), &contentBounds);
  co_return co_await std::move(judging);
}

}  // namespace frame_inference
