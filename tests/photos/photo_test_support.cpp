/*
 * Sets up the private cache folder and plays the host for two media channels. Each call is
 * counted, then answered at once or listed as pending until the test or the destructor answers it.
 */
#include "tests/photos/photo_test_support.h"

#include "app/core/services/host_channels.h"
#include "app/core/services/service_locator.h"

namespace phototest {

PhotoEnv::PhotoEnv() {
  // cacheHome_ is declared after dir_ and so destroyed first: the folder outlives the setting that
  // names it.
  cacheHome_ = std::make_unique<testutil::ScopedEnv>("XDG_CACHE_HOME", dir_.filePath("cache").toStdString());
}

std::string FakeHost::Call::path() const {
  const engine::Value* p = arguments.find("path");
  return p ? p->asString().value_or("") : "";
}

FakeHost::FakeHost() {
  ServiceLocator::registerSingleton(std::make_unique<HostChannels>(&messenger_));
  serve(mediaInfo_, mediaInfoCalls, autoAnswerMediaInfo, pendingMediaInfo);
  serve(thumbnail_, thumbnailCalls, autoAnswerThumbnail, pendingThumbnail);
}

void FakeHost::serve(engine::MethodChannel& channel, int& calls, Answer& autoAnswer, QList<Call>& pending) {
  // Captures by reference, so an auto answer set after construction applies from the next call.
  channel.setMethodCallHandler([&](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
    ++calls;
    Call c{call.method, call.arguments, std::shared_ptr<engine::MethodResult>(std::move(r))};
    if (autoAnswer) {
      autoAnswer(c);
    } else {
      pending.append(c);
    }
  });
}

FakeHost::~FakeHost() {
  // Calls the test left open are answered so nobody waits on them.
  for (const Call& c : pendingMediaInfo) c.result->success();
  for (const Call& c : pendingThumbnail) c.result->success();
  // The handlers refer to this object's members and must be gone before those are.
  mediaInfo_.setMethodCallHandler({});
  thumbnail_.setMethodCallHandler({});
}

engine::Value metaReply(int width, int height, std::optional<int64_t> capturedAtMillis) {
  engine::ValueMap m{{"width", int32_t(width)}, {"height", int32_t(height)}};
  // Without a date the key is left out, not sent as null.
  if (capturedAtMillis) m["capturedAtMillis"] = int64_t(*capturedAtMillis);
  return m;
}

}  // namespace phototest
