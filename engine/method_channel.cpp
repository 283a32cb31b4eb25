/*
 * Turns method calls and their answers into codec bytes and passes them through a BinaryMessenger
 * under the channel's name. Incoming bytes are decoded and given to the handler with a
 * MethodResult, which encodes the answer into the pending reply. Outgoing calls take the opposite
 * path, and their reply bytes become a MethodResponse for a callback or a future. The channel only
 * borrows the messenger, which must outlive a serving channel.
 */
#include "engine/method_channel.h"

#include <QPromise>
#include <iostream>

namespace engine {

MethodResult::MethodResult(std::unique_ptr<MessageReply> reply) : reply_(std::move(reply)) {}

bool MethodResult::success(const Value& result) {
  return reply_->send(codec::encodeSuccessEnvelope(result));
}

bool MethodResult::error(const std::string& code, const std::optional<std::string>& message, const Value& details) {
  return reply_->send(codec::encodeErrorEnvelope(code, message, details));
}

bool MethodResult::notImplemented() { return reply_->send({}); }

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

MethodChannel::~MethodChannel() {
  // Only a serving channel clears the handler, so one used just for outgoing calls does not remove
  // a handler that another object registered under the same name.
  if (serving_) messenger_->setMessageHandler(name_, {});
}

void MethodChannel::setMethodCallHandler(Handler handler) {
  serving_ = static_cast<bool>(handler);
  if (!handler) {
    messenger_->setMessageHandler(name_, {});
    return;
  }
  // The lambda holds its own name and handler, not `this`, so it does not depend on the channel's
  // members.
  messenger_->setMessageHandler(
      name_, [name = name_, handler = std::move(handler)](const Bytes& message, std::unique_ptr<MessageReply> reply) {
        std::string why;
        auto call = codec::decodeMethodCall(message, &why);
        if (!call) {
          std::cerr << "ERROR: undecodable method call on " << name << ": " << why << std::endl;
          // The empty reply reads as not implemented on the calling side, so a bad call still gets
          // an answer.
          reply->send({});
          return;
        }
        handler(*call, std::make_unique<MethodResult>(std::move(reply)));
      });
}

namespace {

// A reply can carry a picture: it is decoded once and then only moved.
MethodResponse decodeReply(const Bytes& bytes) {
  std::string why;
  std::optional<MethodResponse> response = codec::decodeEnvelope(bytes, &why);
  if (!response) return MethodResponse::error("MALFORMED_REPLY", why);
  return std::move(*response);
}

}  // namespace

void MethodChannel::invokeMethod(const std::string& method, const Value& arguments, ResponseCallback onResponse) {
  BinaryMessenger::ReplyCallback onReply;
  if (onResponse) {
    onReply = [onResponse = std::move(onResponse)](const Bytes& bytes) { onResponse(decodeReply(bytes)); };
  }
  messenger_->send(name_, codec::encodeMethodCall({method, arguments}), std::move(onReply));
}

namespace {

// The answer of one invoke(): the reply, or an error when the reply can no
// longer come (the messenger went first), so an awaiting caller never reads
// a future without a result.
class PendingResponse {
 public:
  PendingResponse() { promise_.start(); }
  ~PendingResponse() {
    if (!answered_) answer(MethodResponse::error("NO_REPLY", "the channel closed before answering"));
  }
  PendingResponse(const PendingResponse&) = delete;
  PendingResponse& operator=(const PendingResponse&) = delete;

  QFuture<MethodResponse> future() { return promise_.future(); }
  void answer(MethodResponse response) {
    answered_ = true;
    // The result must go in before finish(): a finished promise takes no more results.
    promise_.addResult(std::move(response));
    promise_.finish();
  }

 private:
  QPromise<MethodResponse> promise_;
  bool answered_ = false;
};

}  // namespace

QFuture<MethodResponse> MethodChannel::invoke(const std::string& method, const Value& arguments) {
  // Once invoke returns, only the reply callback keeps this object alive, so dropping the callback
  // unanswered runs the destructor and its NO_REPLY answer.
  auto pending = std::make_shared<PendingResponse>();
  QFuture<MethodResponse> future = pending->future();
  messenger_->send(name_, codec::encodeMethodCall({method, arguments}),
                   [pending](const Bytes& bytes) { pending->answer(decodeReply(bytes)); });
  return future;
}

}  // namespace engine
