// The in-memory cache of the host's quick thumbnails.
#include <gtest/gtest.h>

#include "app/core/services/thumbnail_provider.h"
#include "tests/photos/photo_test_support.h"

namespace {

// Turns text into host bytes one char at a time, so the cache sizes below can be counted from the
// text: "/a" is 2 bytes.
engine::Bytes bytesOf(const std::string& text) { return engine::Bytes(text.begin(), text.end()); }

// Members are built in order and torn down in reverse, so the environment is there before the fake
// host and outlives it.
struct ThumbnailTest : ::testing::Test {
  phototest::PhotoEnv env;
  phototest::FakeHost host;

  // Answers every call with the bytes "<path>" (or an empty array for "/empty").
  void answerWithPath() {
    host.autoAnswerThumbnail = [](const phototest::FakeHost::Call& c) {
      c.result->success(c.path() == "/empty" ? engine::Bytes{} : bytesOf(c.path()));
    };
  }
  // Blocks until the request ends. Size and scale are part of the cache key, so a peek finds what
  // this fetched only if it passes the same values, by default 512, 512 and 1.0.
  static std::optional<QByteArray> get(ThumbnailProvider& p, const QString& path, int w = 512, int h = 512,
                                       double scale = 1.0) {
    return coretest::await(p.getNativeThumbnailBytes(path, w, h, scale));
  }
};

// Fetches "/0" .. "/<n-1>" one after another; the number that came back.
QCoro::Task<int> fetchMany(ThumbnailProvider& provider, int n) {
  int got = 0;
  for (int i = 0; i < n; ++i) {
    // Each request is awaited before the next one is made, so the entries enter the cache in the
    // order of their numbers.
    QCoro::Task<std::optional<QByteArray>> one = provider.getNativeThumbnailBytes(QStringLiteral("/%1").arg(i), 512, 512, 1.0);
    if ((co_await std::move(one)).has_value()) ++got;
  }
  co_return got;
}

}  // namespace

TEST(ThumbnailProviderKey, ScaleWithTwoDecimals) {
  EXPECT_EQ(ThumbnailProvider::cacheKey("C:\\photos\\a.jpg", 256, 384, 1.5), "C:\\photos\\a.jpg|256|384|1.50");
  // 1.499 rounds to "1.50" and so shares the entry of 1.5, while 1.25 needs no rounding and stays
  // apart.
  EXPECT_EQ(ThumbnailProvider::cacheKey("/a", 1, 2, 1.499), ThumbnailProvider::cacheKey("/a", 1, 2, 1.5));
  EXPECT_NE(ThumbnailProvider::cacheKey("/a", 1, 2, 1.25), ThumbnailProvider::cacheKey("/a", 1, 2, 1.5));
  EXPECT_EQ(ThumbnailProvider::cacheKey("/a", 1, 2, 2), "/a|1|2|2.00");
}

TEST_F(ThumbnailTest, ArgumentsAndCaching) {
  engine::Value seen;
  host.autoAnswerThumbnail = [&](const phototest::FakeHost::Call& c) {
    seen = c.arguments;
    c.result->success(bytesOf("png"));
  };
  ThumbnailProvider provider;
  // A peek looks only in the cache. It finds nothing here and asks the host nothing: the single
  // call counted at the end belongs to the first get.
  EXPECT_FALSE(provider.peekNativeThumbnailBytes("/a.jpg", 512, 384, 1.5).has_value());
  EXPECT_EQ(get(provider, "/a.jpg", 512, 384, 1.5), QByteArray("png"));
  EXPECT_EQ(seen, engine::Value(engine::ValueMap{{"path", "/a.jpg"}, {"width", 512}, {"height", 384}, {"scale", 1.5}}));
  EXPECT_EQ(provider.peekNativeThumbnailBytes("/a.jpg", 512, 384, 1.5), QByteArray("png"));
  EXPECT_EQ(get(provider, "/a.jpg", 512, 384, 1.5), QByteArray("png"));
  EXPECT_EQ(host.thumbnailCalls, 1);
}

TEST_F(ThumbnailTest, NothingIsCachedForMissingThumbnails) {
  int calls = 0;
  host.autoAnswerThumbnail = [&](const phototest::FakeHost::Call& c) {
    ++calls;
    // Empty bytes, a success without a value and an error are three different answers, and the
    // caller gets an empty optional for each.
    if (c.path() == "/empty") c.result->success(engine::Bytes{});
    else if (c.path() == "/null") c.result->success();
    else c.result->error("BOOM", std::string("no"));
  };
  ThumbnailProvider provider;
  for (const char* path : {"/empty", "/null", "/error"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(get(provider, QString::fromLatin1(path)).has_value());
    EXPECT_FALSE(get(provider, QString::fromLatin1(path)).has_value());  // asks again
  }
  // Three paths asked twice each: a remembered failure would have left this at 3.
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(provider.cachedEntries(), 0);
}

TEST_F(ThumbnailTest, IdenticalRequestsShareOneCallAndFourRunAtOnce) {
  ThumbnailProvider provider;
  // The outer optional tells whether the request has ended, the inner one whether it gave a
  // thumbnail. The tasks hold pointers to these elements, so the list has its full size from the
  // start and must not grow.
  QList<std::optional<std::optional<QByteArray>>> got(8);
  std::vector<QCoro::Task<void>> running;
  // Two identical requests, then six different ones.
  const QStringList paths{"/same", "/same", "/1", "/2", "/3", "/4", "/5", "/6"};
  for (int i = 0; i < paths.size(); ++i)
    running.push_back(phototest::storeResult(provider.getNativeThumbnailBytes(paths[i], 512, 512, 1.0), &got[i]));

  ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingThumbnail.size() == 4; }));
  // The condition never holds, so this just runs the event loop for a while, giving a wrongly
  // started fifth call time to show up.
  testutil::waitUntil([] { return false; }, 30);
  EXPECT_EQ(host.thumbnailCalls, 4);  // "/same" once, then "/1".."/3"
  QStringList order;
  auto answerFirst = [&] {
    // Taken off the list before it is answered, because the answer lets the provider start another
    // call, which lands in the same list.
    const auto call = host.pendingThumbnail.takeFirst();
    order.append(QString::fromStdString(call.path()));
    call.result->success(bytesOf(call.path()));
  };
  answerFirst();  // "/same": frees a slot for "/4", the oldest waiter
  ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingThumbnail.size() == 4; }));
  EXPECT_EQ(host.pendingThumbnail.last().path(), "/4");
  // The eight requests have seven different paths. An empty list alone does not end the loop, as
  // the next call may still be on its way after an answer.
  while (!host.pendingThumbnail.isEmpty() || host.thumbnailCalls < 7) {
    if (host.pendingThumbnail.isEmpty()) {
      ASSERT_TRUE(testutil::waitUntil([&] { return !host.pendingThumbnail.isEmpty(); }));
    }
    answerFirst();
  }
  ASSERT_TRUE(testutil::waitUntil([&] {
    return std::all_of(got.begin(), got.end(), [](const auto& g) { return g.has_value(); });
  }));
  EXPECT_EQ(order, (QStringList{"/same", "/1", "/2", "/3", "/4", "/5", "/6"}));
  EXPECT_EQ(*got[0], QByteArray("/same"));
  EXPECT_EQ(*got[1], QByteArray("/same"));
  EXPECT_EQ(*got[7], QByteArray("/6"));
}

TEST_F(ThumbnailTest, LeastRecentlyUsedEviction) {
  answerWithPath();
  ThumbnailProvider provider({.maxFetches = 4, .maxEntries = 3, .maxBytes = 1000});
  get(provider, "/a");
  get(provider, "/b");
  get(provider, "/c");
  EXPECT_TRUE(provider.peekNativeThumbnailBytes("/a", 512, 512, 1.0).has_value());  // a use
  get(provider, "/d");
  // The peek made "/a" the newest, leaving the order "/b", "/c", "/a". Adding "/d" as a fourth
  // entry therefore drops "/b". Three entries of 2 bytes remain, 6 in all.
  EXPECT_FALSE(provider.peekNativeThumbnailBytes("/b", 512, 512, 1.0).has_value());
  EXPECT_TRUE(provider.peekNativeThumbnailBytes("/a", 512, 512, 1.0).has_value());
  EXPECT_EQ(provider.cachedEntries(), 3);
  EXPECT_EQ(provider.cachedBytes(), 6);

  // Here the bytes are the limit: "/ab" and "/cd" take 3 each, and 6 is over 5, so the older one
  // goes.
  ThumbnailProvider small({.maxFetches = 4, .maxEntries = 6000, .maxBytes = 5});
  get(small, "/ab");
  get(small, "/cd");
  EXPECT_FALSE(small.peekNativeThumbnailBytes("/ab", 512, 512, 1.0).has_value());
  EXPECT_EQ(small.cachedBytes(), 3);
  // A thumbnail larger than the whole limit is returned but not kept.
  EXPECT_EQ(get(small, "/toolarge"), QByteArray("/toolarge"));
  // "/toolarge" has 9 bytes against a limit of 5. "/cd" is gone afterwards as well.
  EXPECT_EQ(small.cachedEntries(), 0);
}

TEST_F(ThumbnailTest, DefaultLimitsKeep6000Entries) {
  answerWithPath();
  ThumbnailProvider provider;
  std::optional<int> fetched;
  // One path more than the cache holds. They arrive in order, so "/0" is the one dropped and "/1"
  // is the oldest left.
  auto run = phototest::storeResult(fetchMany(provider, 6001), &fetched);
  ASSERT_TRUE(testutil::waitUntil([&] { return fetched.has_value(); }));
  EXPECT_EQ(*fetched, 6001);
  EXPECT_EQ(provider.cachedEntries(), 6000);
  EXPECT_FALSE(provider.peekNativeThumbnailBytes("/0", 512, 512, 1.0).has_value());
  EXPECT_TRUE(provider.peekNativeThumbnailBytes("/1", 512, 512, 1.0).has_value());
}

// With no fake host set up, the request must still end, with an empty result.
TEST(ThumbnailProviderWithoutHost, GivesNothing) {
  phototest::PhotoEnv env;
  ThumbnailProvider provider;
  EXPECT_FALSE(coretest::await(provider.getNativeThumbnailBytes("/a", 1, 1, 1.0)).has_value());
}
