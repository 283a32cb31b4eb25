/*
 * Drives two channels of one name over a single in-process messenger: `host` answers calls, `app`
 * makes them. Replies arrive after the call has returned, so the tests poll with
 * `testutil::waitUntil` on the thread the replies must arrive on, then look at what was captured.
 * The cases follow a result through being answered, answered twice, dropped, moved to another
 * thread or outliving its messenger.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "engine/method_channel.h"
#include "tests/support/test_util.h"

using namespace engine;

namespace {

struct Channels {
  // Must stay the first member: both channels hold its address, and members are destroyed in
  // reverse order, so it outlives them.
  BinaryMessenger messenger;
  MethodChannel host{&messenger, "test_channel"};
  MethodChannel app{&messenger, "test_channel"};
};

// Turns the callback into a return value. The optional stays empty when no reply came before the
// wait gave up, so callers assert on it before reading the response.
std::optional<MethodResponse> call(MethodChannel& ch, const std::string& method, Value args = {}) {
  std::optional<MethodResponse> got;
  ch.invokeMethod(method, args, [&](const MethodResponse& r) { got = r; });
  testutil::waitUntil([&] { return got.has_value(); });
  return got;
}

}  // namespace

TEST(MethodChannel, UnknownMethodAndMissingHandlerAreNotImplemented) {
  Channels c;
  auto none = call(c.app, "anything");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->kind, MethodResponse::Kind::NotImplemented);

  c.host.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    if (call.method == "echo") {
      result->success(call.arguments);
    } else {
      result->notImplemented();
    }
  });
  auto echo = call(c.app, "echo", Value(ValueMap{{"a", Value(1.5)}}));
  ASSERT_TRUE(echo && echo->isSuccess());
  EXPECT_EQ(echo->result, Value(ValueMap{{"a", Value(1.5)}}));
  // Differs from `echo` in case alone; the handler compares names exactly, so this call takes the
  // `notImplemented` branch.
  auto unknown = call(c.app, "Echo");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->kind, MethodResponse::Kind::NotImplemented);
}

TEST(MethodChannel, ASecondAnswerIsCaughtAndOnlyTheFirstArrives) {
  Channels c;
  // Starts as true so that the check below can pass only if the handler ran and the second answer
  // was refused.
  bool secondAccepted = true;
  c.host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    EXPECT_TRUE(result->success(Value(1)));
    secondAccepted = result->error("LATE", std::string("second"));
  });
  int replies = 0;
  std::optional<MethodResponse> got;
  c.app.invokeMethod("m", Value(), [&](const MethodResponse& r) {
    ++replies;
    got = r;
  });
  testutil::waitUntil([&] { return got.has_value(); });
  // Gives a second reply that is already queued the chance to be delivered and counted before
  // `replies` is checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(secondAccepted);
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(got->result, Value(1));
}

TEST(MethodChannel, ADroppedResultAnswersNotImplemented) {
  Channels c;
  // The unnamed parameter owns the result, so it is destroyed unanswered as the handler ends. The
  // caller must still hear something, or it would wait for good.
  c.host.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodResult>) {});
  auto r = call(c.app, "m");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, MethodResponse::Kind::NotImplemented);
}

TEST(MethodChannel, AReplyFromAWorkerArrivesOnTheUiThread) {
  Channels c;
  std::thread worker;
  c.host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    EXPECT_EQ(QThread::currentThread(), c.messenger.thread());
    // The handler returns without an answer; the closure now owns the result and keeps it alive
    // until the worker has replied.
    worker = std::thread([r = std::move(result)]() mutable { r->success(Value("from worker")); });
  });
  QThread* replyThread = nullptr;
  std::optional<MethodResponse> got;
  c.app.invokeMethod("m", Value(), [&](const MethodResponse& r) {
    replyThread = QThread::currentThread();
    got = r;
  });
  EXPECT_TRUE(testutil::waitUntil([&] { return got.has_value(); }));
  // Joined after the wait because the handler assigns `worker`. Before the handler has run there
  // is no thread to join, and `join` would throw.
  worker.join();
  EXPECT_EQ(replyThread, c.messenger.thread());
  EXPECT_EQ(got->result, Value("from worker"));
}

TEST(MethodChannel, CallsFromAWorkerAreServedOnTheUiThread) {
  Channels c;
  QThread* servedOn = nullptr;
  c.host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) {
    servedOn = QThread::currentThread();
    result->success();
  });
  // This thread is blocked in `join` and cannot serve the call meanwhile, so `invokeMethod` has to
  // return without waiting for the handler.
  std::thread([&] { c.app.invokeMethod("m", Value()); }).join();
  EXPECT_TRUE(testutil::waitUntil([&] { return servedOn != nullptr; }));
  EXPECT_EQ(servedOn, c.messenger.thread());
}

TEST(MethodChannel, FutureResolvesWithTheReply) {
  Channels c;
  c.host.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
    result->error("BAD", "no " + call.method);
  });
  QFuture<MethodResponse> f = c.app.invoke("thing", Value());
  EXPECT_TRUE(testutil::waitUntil([&] { return f.isFinished(); }));
  // An error reply finishes the future with an ordinary result, not an exception.
  EXPECT_TRUE(f.result().isError());
  EXPECT_EQ(f.result().message, std::optional<std::string>("no thing"));
}

TEST(MethodChannel, AFutureWhoseMessengerWentFirstAnswersNoReply) {
  QFuture<MethodResponse> f;
  {
    Channels c;
    // Declared after the channels, so it is released while they and the messenger still exist.
    std::unique_ptr<MethodResult> kept;
    c.host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
    f = c.app.invoke("thing", Value());
    ASSERT_TRUE(testutil::waitUntil([&] { return kept != nullptr; }));
    // The held reply goes first, then the messenger before it could deliver it.
  }
  ASSERT_TRUE(f.isFinished());
  // A future can finish without holding a result, so the count is checked before `result()` reads
  // one.
  ASSERT_EQ(f.resultCount(), 1);
  EXPECT_TRUE(f.result().isError());
  EXPECT_EQ(f.result().code, "NO_REPLY");
}

TEST(MethodChannel, AnUndecodableCallGetsTheEmptyReply) {
  BinaryMessenger messenger;
  MethodChannel host(&messenger, "ch");
  bool handled = false;
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodResult> r) {
    handled = true;
    r->success();
  });
  std::optional<Bytes> reply;
  // Sent raw, past the channel's own encoder: the type byte promises a 32-bit integer but a single
  // byte follows. The empty reply is the one `decodeEnvelope` reads as NotImplemented.
  messenger.send("ch", Bytes{codec::kInt32, 1}, [&](const Bytes& b) { reply = b; });
  EXPECT_TRUE(testutil::waitUntil([&] { return reply.has_value(); }));
  EXPECT_FALSE(handled);
  EXPECT_TRUE(reply->empty());
}
