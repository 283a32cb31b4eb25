#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <algorithm>
#include <iostream>
#include <unistd.h>

#include "base/stored_json.h"

namespace host {
namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
// Nothing longer is ever sent: a client that sends more is dropped.
constexpr qsizetype kMaxRequestBytes = 64;

}  // namespace

SingleInstance::SingleInstance(QString profileFolder, Options options)
    : folder_(std::move(profileFolder)), options_(options) {}

SingleInstance::~SingleInstance() {
  // The socket goes before the lock, so that a start that finds the lock free
  // never meets this copy's socket.
  server_.reset();
  lock_.reset();
}

QString SingleInstance::serverName(const QString& profileFolder) {
  const QString canonical = QFileInfo(profileFolder).canonicalFilePath();
  const QByteArray key = QByteArray::number(::getuid()) + '\n' +
                         QFile::encodeName(canonical.isEmpty() ? QDir::cleanPath(profileFolder) : canonical);
  return QStringLiteral("stickora-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
}

SingleInstance::Outcome SingleInstance::start() {
  if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
    std::cerr << "WARNING: no profile folder to lock; another copy of the program may run on it" << std::endl;
    return Outcome::NoLock;
  }
  lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(QString::fromLatin1(kLockFileName)));
  // A lock is stale only when its process is gone, however long it is held.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) {
    listen();
    return Outcome::First;
  }
  if (lock_->error() != QLockFile::LockFailedError) {
    std::cerr << "WARNING: cannot lock " << QDir::toNativeSeparators(lock_->fileName()).toStdString()
              << "; another copy of the program may run on the same profile" << std::endl;
    lock_.reset();
    return Outcome::NoLock;
  }
  lock_.reset();
  if (askRunningCopy()) {
    std::cerr << "INFO: the program is already open on this profile; its window was brought forward" << std::endl;
    return Outcome::HandedOver;
  }
  std::cerr << "ERROR: another copy of the program holds " << QDir::toNativeSeparators(folder_).toStdString()
            << " and did not answer" << std::endl;
  return Outcome::OtherNotAnswering;
}

void SingleInstance::listen() {
  server_ = std::make_unique<QLocalServer>();
  // A name in the abstract namespace leaves no file behind when the program
  // is killed, so a later start never finds a dead socket in its way.
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server_->listen(serverName(folder_))) {
    std::cerr << "WARNING: a later start cannot bring this window forward: "
              << server_->errorString().toStdString() << std::endl;
    server_.reset();
    return;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->bytesAvailable() > kMaxRequestBytes) {
          socket->abort();
          return;
        }
        if (!socket->canReadLine()) return;
        const QByteArray request = socket->readLine();
        if (request != kRaise) {
          socket->abort();
          return;
        }
        emit raiseRequested();
        socket->write(kRaised);
        socket->disconnectFromServer();
      });
    }
  });
}

bool SingleInstance::askRunningCopy() {
  const QString name = serverName(folder_);
  QDeadlineTimer deadline(options_.answerLimitMs);
  // The running copy may have taken the lock a moment ago and not be
  // listening yet, or be busy: ask again until the limit.
  do {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
      socket.write(kRaise);
      socket.flush();
      QByteArray reply;
      while (!reply.endsWith('\n') && reply.size() <= kMaxRequestBytes && !deadline.hasExpired() &&
             socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
        reply += socket.readAll();
      if (reply == kRaised) return true;
    }
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  return false;
}

bool SingleInstance::interfaceIsEnglish(const QString& profileFolder) {
  // The application keeps its interface language in its preferences file;
  // read only, as the running copy owns it.
  QFile file(QDir(profileFolder).filePath(QStringLiteral("preferences.json")));
  if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(base::storedjson::kMaxFileBytes)) return false;
  const QByteArray bytes = file.readAll();
  const auto json = base::storedjson::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!json.is_object()) return false;
  const auto language = json.find("app_language");
  return language != json.end() && language->is_string() && language->get<std::string>() == "en";
}

QString SingleInstance::alreadyOpenText(const QString& profileFolder) {
  return interfaceIsEnglish(profileFolder) ? QStringLiteral("The program is already open.")
                                           : QString::fromUtf8("התוכנה כבר פתוחה.");
}

}  // namespace host
