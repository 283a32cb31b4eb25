/*
 * Exercises the path of a render request: a key is built from source, size and filter, the work
 * runs off the calling thread, and the picture comes back through a future, a signal and a cache.
 * Requests with equal keys share one render while it runs and the cached picture afterwards. The
 * synchronous renderNow covers scaling and null input without that machinery.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/features/effects/rendering/effects_renderer.h"
#include "tests/support/test_util.h"

namespace {

// Each row of five gives one output channel: factors for red, green, blue and alpha, then an
// offset. Colours are halved and alpha is kept, so 200, 100, 50 becomes 100, 50, 25.
PixelFilter halving() {
  PixelFilter filter;
  filter.matrix = ColorMatrix{0.5, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 1, 0};
  return filter;
}

QImage flat(QSize size, QColor color) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

}  // namespace

TEST(EffectsRenderer, RendersOnItsWorkersAtTheShownSizeAndCaches) {
  EffectsRenderer renderer;
  // The spy is attached before the first request so that no signal can be missed.
  QSignalSpy rendered(&renderer, &EffectsRenderer::rendered);
  const EffectsRenderer::Request request{"photo.jpg|512", flat(QSize(800, 600), QColor(200, 100, 50)), QSize(400, 300),
                                         halving()};
  const QString key = EffectsRenderer::cacheKey(request);

  QFuture<QImage> future = renderer.render(request);
  // The result is delivered through the UI event loop, never inside the call.
  EXPECT_FALSE(future.isFinished());
  EXPECT_FALSE(renderer.cached(key));
  // The same request while in progress shares the work.
  QFuture<QImage> again = renderer.render(request);

  ASSERT_TRUE(testutil::waitUntil([&] { return future.isFinished() && again.isFinished(); }));
  const QImage image = future.result();
  EXPECT_EQ(image.size(), QSize(400, 300));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(image.pixel(10, 10), qRgb(100, 50, 25));
  EXPECT_EQ(again.result(), image);
  // Two calls for one key ended in a single signal, so the picture was rendered once.
  EXPECT_EQ(rendered.count(), 1);
  EXPECT_EQ(rendered.at(0).at(0).toString(), key);

  ASSERT_TRUE(renderer.cached(key));
  EXPECT_EQ(*renderer.cached(key), image);
  QFuture<QImage> cachedFuture = renderer.render(request);
  EXPECT_TRUE(cachedFuture.isFinished());  // from the cache, at once
  EXPECT_EQ(rendered.count(), 1);
}

TEST(EffectsRenderer, KeysSeparateSourcesSizesAndFilters) {
  const PixelFilter f = halving();
  const QString base = EffectsRenderer::cacheKey("a", QSize(10, 10), f);
  EXPECT_NE(base, EffectsRenderer::cacheKey("b", QSize(10, 10), f));
  EXPECT_NE(base, EffectsRenderer::cacheKey("a", QSize(10, 11), f));
  EXPECT_NE(base, EffectsRenderer::cacheKey("a", QSize(10, 10), PixelFilter{}));
  // The second filter is built separately, so the key has to depend on the filter's values and not
  // on the object.
  EXPECT_EQ(base, EffectsRenderer::cacheKey("a", QSize(10, 10), halving()));
}

// The requested size is an upper bound: 50 × 40 already fits into 400 × 300 and is not enlarged. A
// null source gives a null result.
TEST(EffectsRenderer, SmallSourcesKeepTheirSize) {
  const QImage out = EffectsRenderer::renderNow(flat(QSize(50, 40), Qt::white), QSize(400, 300), PixelFilter{});
  EXPECT_EQ(out.size(), QSize(50, 40));
  EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_TRUE(EffectsRenderer::renderNow(QImage(), QSize(10, 10), halving()).isNull());
}

TEST(EffectsRenderer, CacheIsBoundedByBytes) {
  // Room for one 100 × 100 picture (40 000 bytes) only.
  EffectsRenderer renderer(nullptr, 50'000);
  const EffectsRenderer::Request first{"first", flat(QSize(100, 100), Qt::red), QSize(100, 100), halving()};
  const EffectsRenderer::Request second{"second", flat(QSize(100, 100), Qt::blue), QSize(100, 100), halving()};
  // The first render must finish before the second starts, which fixes the order in which they
  // enter the cache. Together they need 80 000 bytes against a limit of 50 000, so the older
  // picture has to go.
  auto a = renderer.render(first);
  ASSERT_TRUE(testutil::waitUntil([&] { return a.isFinished(); }));
  auto b = renderer.render(second);
  ASSERT_TRUE(testutil::waitUntil([&] { return b.isFinished(); }));
  EXPECT_FALSE(renderer.cached(EffectsRenderer::cacheKey(first)));
  EXPECT_TRUE(renderer.cached(EffectsRenderer::cacheKey(second)));
}
