#include "host/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/stored_json.h"

namespace host {
namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
// Nothing longer is ever sent: a client that sends more is dropped.
constexpr qsizetype kMaxRequestBytes = 64;

// Whether the lock file names no copy of the program: missing, a folder, not
// a file, or a file that does not read as a lock (empty or damaged). A lock
// that names a process is QLockFile's to judge.
bool lockNamesNoCopy(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return true;
  qint64 pid = 0;
  QString hostName, appName;
  return !QLockFile(path).getLockInfo(&pid, &hostName, &appName);
}

enum class Removal { Removed, Held, Failed };

// Removes a lock that names no copy. Not one a living process holds: QLockFile
// keeps a file lock on its file while it is locked, so a copy that is taking
// the lock right now is left alone, and of two starts taking over the same
// file only one removes it.
Removal removeUnclaimedLock(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0) return errno == ENOENT ? Removal::Removed : Removal::Failed;
  if (S_ISDIR(st.st_mode)) {
    std::error_code ec;
    std::filesystem::remove_all(name.toStdString(), ec);
    return ec ? Removal::Failed : Removal::Removed;
  }
  auto unlinkIt = [&] {
    return ::unlink(name.constData()) == 0 || errno == ENOENT ? Removal::Removed : Removal::Failed;
  };
  if (!S_ISREG(st.st_mode)) return unlinkIt();
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A file this user may not even read is no lock of the program's.
  if (fd < 0) return errno == EACCES ? unlinkIt() : errno == ENOENT ? Removal::Removed : Removal::Failed;
  Removal result = Removal::Held;
  struct stat opened {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the file that was judged, and still naming no copy.
    if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &st) == 0 && opened.st_ino == st.st_ino &&
        opened.st_dev == st.st_dev && lockNamesNoCopy(path))
      result = unlinkIt();
  }
  ::close(fd);
  return result;
}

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
  const QString lockPath = QDir(folder_).filePath(QString::fromLatin1(kLockFileName));
  const std::string shownPath = QDir::toNativeSeparators(lockPath).toStdString();
  // Another start may take the lock between a takeover and this start's own
  // try: it is then asked like any running copy.
  for (int round = 0; round < 3; ++round) {
    lock_ = std::make_unique<QLockFile>(lockPath);
    // A lock is stale only when its process is gone, however long it is held.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
      listen();
      return Outcome::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
      std::cerr << "WARNING: cannot lock " << shownPath << "; another copy of the program may run on the same profile"
                << std::endl;
      lock_.reset();
      return Outcome::NoLock;
    }
    lock_.reset();
    switch (askRunningCopy(lockPath)) {
      case Answer::Raised:
        std::cerr << "INFO: the program is already open on this profile; its window was brought forward"
                  << std::endl;
        return Outcome::HandedOver;
      case Answer::Silent:
        std::cerr << "ERROR: another copy of the program holds " << QDir::toNativeSeparators(folder_).toStdString()
                  << " and did not answer" << std::endl;
        return Outcome::OtherNotAnswering;
      case Answer::LockNamesNoCopy:
        break;
    }
    const Removal removal = removeUnclaimedLock(lockPath);
    if (removal == Removal::Failed) {
      std::cerr << "WARNING: cannot remove " << shownPath << ", which names no running copy of the program;"
                << " another copy may run on the same profile" << std::endl;
      return Outcome::NoLock;
    }
    if (removal == Removal::Removed)
      std::cerr << "WARNING: " << shownPath << " named no running copy of the program (left damaged); taken over"
                << std::endl;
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

SingleInstance::Answer SingleInstance::askRunningCopy(const QString& lockPath) {
  const QString name = serverName(folder_);
  QDeadlineTimer deadline(options_.answerLimitMs);
  QElapsedTimer unclaimed;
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
      if (reply == kRaised) return Answer::Raised;
    }
    if (!lockNamesNoCopy(lockPath)) {
      unclaimed.invalidate();
    } else if (!unclaimed.isValid()) {
      unclaimed.start();
    } else if (unclaimed.hasExpired(options_.unclaimedLockGraceMs)) {
      return Answer::LockNamesNoCopy;
    }
    QThread::msleep(100);
  } while (!deadline.hasExpired());
  return Answer::Silent;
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
