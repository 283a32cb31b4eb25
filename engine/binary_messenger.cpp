#include "engine/binary_messenger.h"

#include <QPointer>
#include <QThread>
#include <iostream>

namespace engine {

MessageReply::MessageReply(std::string channel, Deliver deliver)
    : channel_(std::move(channel)), deliver_(std::move(deliver)) {}

MessageReply::~MessageReply() {
  if (!done_.load()) {
    std::cerr << "ERROR: a message on " << channel_ << " was dropped without a reply" << std::endl;
    send({});
  }
}

bool MessageReply::send(Bytes reply) {
  if (done_.exchange(true)) {
    std::cerr << "ERROR: a message on " << channel_ << " was answered more than once; later reply ignored"
              << std::endl;
    return false;
  }
  if (deliver_) deliver_(std::move(reply));
  return true;
}

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::setMessageHandler(const std::string& channel, MessageHandler handler) {
  Q_ASSERT(QThread::currentThread() == thread());
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

void BinaryMessenger::send(const std::string& channel, Bytes message, ReplyCallback onReply) {
  QMetaObject::invokeMethod(
      this,
      [this, channel, message = std::move(message), onReply = std::move(onReply)]() mutable {
        deliver(channel, message, std::move(onReply));
      },
      Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const std::string& channel, const Bytes& message, ReplyCallback onReply) {
  QPointer<BinaryMessenger> self(this);
  // Replies come back through the event loop, whatever thread answers.
  auto reply = std::make_unique<MessageReply>(channel, [self, onReply = std::move(onReply)](Bytes bytes) {
    if (!onReply || !self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [onReply, bytes = std::move(bytes)]() {
          try {
            onReply(bytes);
          } catch (const std::exception& e) {
            std::cerr << "ERROR: reply callback threw: " << e.what() << std::endl;
          }
        },
        Qt::QueuedConnection);
  });
  auto it = handlers_.find(channel);
  if (it == handlers_.end()) {
    reply->send({});
    return;
  }
  // Copy: the handler may replace itself while it runs.
  MessageHandler handler = it->second;
  try {
    handler(message, std::move(reply));
  } catch (const std::exception& e) {
    std::cerr << "ERROR: handler of " << channel << " threw: " << e.what() << std::endl;
  }
}

}  // namespace engine
