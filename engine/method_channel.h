// A named channel that carries method calls in the standard codec.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QFuture>

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"
#include "engine/standard_codec.h"

namespace engine {

// The answer to one method call: exactly one of success, error or not
// implemented. It may be moved to a worker thread and answered there.
class ENGINE_EXPORT MethodResult {
 public:
  explicit MethodResult(std::unique_ptr<MessageReply> reply);

  // Each returns false (and changes nothing) when the call was answered already.
  bool success(const Value& result = {});
  bool error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const Value& details = {});
  bool notImplemented();
  bool answered() const { return reply_->answered(); }

 private:
  std::unique_ptr<MessageReply> reply_;
};

class ENGINE_EXPORT MethodChannel {
 public:
  using Handler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
  using ResponseCallback = std::function<void(const MethodResponse& response)>;

  MethodChannel(BinaryMessenger* messenger, std::string name);
  ~MethodChannel();
  MethodChannel(const MethodChannel&) = delete;
  MethodChannel& operator=(const MethodChannel&) = delete;

  const std::string& name() const { return name_; }

  // Serves the calls that arrive on this channel; an empty handler stops serving.
  void setMethodCallHandler(Handler handler);

  // Calls a method of the peer. The callback runs on the UI thread; a reply that
  // does not decode arrives as the error "MALFORMED_REPLY".
  void invokeMethod(const std::string& method, const Value& arguments, ResponseCallback onResponse = {});
  // The same as a future, for `co_await`; a reply that can no longer come (the
  // messenger went first) arrives as the error "NO_REPLY".
  QFuture<MethodResponse> invoke(const std::string& method, const Value& arguments);

 private:
  BinaryMessenger* messenger_;
  std::string name_;
  bool serving_ = false;
};

}  // namespace engine
