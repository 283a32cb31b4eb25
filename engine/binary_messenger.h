// Carries encoded messages between the host and the application on named
// channels; every call and every reply is delivered on the UI event loop.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include <QObject>

#include "engine/channel_value.h"
#include "engine/engine_export.h"

namespace engine {

// The reply slot of one delivered message. It answers exactly once and may be
// moved to, and answered from, any thread. Destroyed unanswered, it answers
// with the empty (not-implemented) reply.
class ENGINE_EXPORT MessageReply {
 public:
  using Deliver = std::function<void(Bytes)>;
  MessageReply(std::string channel, Deliver deliver);
  ~MessageReply();
  MessageReply(const MessageReply&) = delete;
  MessageReply& operator=(const MessageReply&) = delete;

  // False, with an error line, when this message was answered already.
  bool send(Bytes reply);
  bool answered() const { return done_.load(); }
  const std::string& channel() const { return channel_; }

 private:
  std::string channel_;
  Deliver deliver_;
  std::atomic<bool> done_{false};
};

class ENGINE_EXPORT BinaryMessenger : public QObject {
  Q_OBJECT
 public:
  // An empty reply means no handler answered it (not implemented).
  using ReplyCallback = std::function<void(const Bytes& reply)>;
  using MessageHandler = std::function<void(const Bytes& message, std::unique_ptr<MessageReply> reply)>;

  explicit BinaryMessenger(QObject* parent = nullptr);
  ~BinaryMessenger() override;

  // On the messenger's thread. An empty handler removes the channel's handler.
  void setMessageHandler(const std::string& channel, MessageHandler handler);

  // From any thread. The channel's handler runs later on the messenger's thread;
  // `onReply` is called there too, once, unless the messenger is gone by then.
  void send(const std::string& channel, Bytes message, ReplyCallback onReply = {});

 private:
  void deliver(const std::string& channel, const Bytes& message, ReplyCallback onReply);

  std::unordered_map<std::string, MessageHandler> handlers_;
};

}  // namespace engine
