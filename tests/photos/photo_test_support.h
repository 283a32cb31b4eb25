// Shared set-up of the photo suites: a clean registry with a private cache
// folder, and a scriptable stand-in for the host's media channels.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "engine/method_channel.h"
#include "tests/core/core_test_util.h"

namespace phototest {

// An empty registry, Hebrew, and XDG_CACHE_HOME in a folder of its own.
class PhotoEnv {
 public:
  PhotoEnv();
  QString file(const QString& name) const { return dir_.filePath(name); }
  const QTemporaryDir& dir() const { return dir_; }

 private:
  coretest::CleanState clean_;
  QTemporaryDir dir_;
  std::unique_ptr<testutil::ScopedEnv> cacheHome_;
};

// The host side of thumbnail_channel and media_info_channel on a messenger,
// with HostChannels registered for the application. Each call is kept until
// the test answers it, or answered at once by `autoAnswer`.
class FakeHost {
 public:
  struct Call {
    std::string method;
    engine::Value arguments;
    std::shared_ptr<engine::MethodResult> result;
    std::string path() const;
  };
  using Answer = std::function<void(const Call&)>;

  FakeHost();
  ~FakeHost();

  // Answers media_info calls at once; unset keeps them pending.
  Answer autoAnswerMediaInfo;
  Answer autoAnswerThumbnail;

  QList<Call> pendingMediaInfo;
  QList<Call> pendingThumbnail;
  int mediaInfoCalls = 0;
  int thumbnailCalls = 0;

 private:
  void serve(engine::MethodChannel& channel, int& calls, Answer& autoAnswer, QList<Call>& pending);

  engine::BinaryMessenger messenger_;
  engine::MethodChannel mediaInfo_{&messenger_, "media_info_channel"};
  engine::MethodChannel thumbnail_{&messenger_, "thumbnail_channel"};
};

// Runs `task` and puts its value into *out when it completes (the caller keeps
// `out` alive and polls it; lambdas with captures must not be coroutines).
template <class T>
QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>* out) {
  out->emplace(co_await std::move(task));
}

// A quick-metadata reply map.
engine::Value metaReply(int width, int height, std::optional<int64_t> capturedAtMillis = std::nullopt);

}  // namespace phototest
