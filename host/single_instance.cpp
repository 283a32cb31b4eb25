#include "host/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/run_owner.h"
#include "base/stored_json.h"

namespace host {
namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";
// Nothing longer is ever sent: a client that sends more is dropped.
constexpr qsizetype kMaxRequestBytes = 64;

// What a lock file says of the copy that took it. QLockFile writes one line
// each: process id, program name, host name, machine id, boot id.
struct LockOwner {
  qint64 pid = 0;
  QString hostName;
  QByteArray machineId;
};

// The lock's owner; none when the file names no copy: missing, a folder, not
// a file, or a file that does not read as a lock (empty or damaged).
std::optional<LockOwner> readLockOwner(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  QByteArray bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Five short lines; anything longer is no lock of the program's.
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) bytes = QByteArray(buffer, n);
  }
  ::close(fd);
  const QList<QByteArray> lines = bytes.split('\n');
  auto line = [&](int i) { return i < lines.size() ? lines[i] : QByteArray(); };
  bool ok = false;
  LockOwner owner{line(0).toLongLong(&ok), QString::fromUtf8(line(2)), line(3)};
  if (!ok || owner.pid <= 0) return std::nullopt;
  return owner;
}

// Whether the lock file names no copy of the program. A file that cannot be
// looked at (no permission) is not judged.
bool lockNamesNoCopy(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return errno == ENOENT;
  return !readLockOwner(path);
}

// The name a process runs under (as the system shortens it); empty when it
// cannot be read.
QString processName(qint64 pid) {
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(comm.readAll()).trimmed();
}

bool isThisProgram(const QString& name) {
  // The system keeps 15 characters of a process's name.
  return name == QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
}

// Whether the lock was taken on this computer, by what QLockFile itself goes by.
bool takenHere(const LockOwner& owner) {
  const QByteArray machineId = QSysInfo::machineUniqueId();
  if (!owner.machineId.isEmpty() && !machineId.isEmpty()) return owner.machineId == machineId;
  return owner.hostName.isEmpty() || owner.hostName == QSysInfo::machineHostName();
}

// Whether the copy a lock taken here names has ended or is ending. QLockFile
// judges so itself only of a copy that is gone; this also tells of one that
// ends while a later start is asking it, and of one whose end waits for a
// thread stuck in a file (the process stays, and keeps the lock file open,
// until the file answers).
bool ownerEnded(const LockOwner& owner) { return base::processEnding(pid_t(owner.pid)); }

// The process holding a file lock on `path`, from the system's table of
// locks; 0 when none does (or it cannot be told).
qint64 fileLockHolder(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return 0;
  // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953334 0 EOF"; a waiter's line has "->" after the number.
  const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(quint64(st.st_ino));
  // Read whole: the system gives the table no size.
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields[1] == "->" || fields[5] != file) continue;
    return fields[4].toLongLong();
  }
  return 0;
}

enum class Removal { Removed, Held, Changed, Failed };

// Removes the lock at `path` while `stillSo` holds of it. Not one a living
// process holds: QLockFile keeps a file lock on its file while it is locked,
// so a copy that is taking the lock right now is left alone, and of two starts
// taking over the same file only one removes it. A held one only while
// `heldByEnded` says its holder is ending: a new file takes its place, which
// the ending copy never looks at again.
Removal removeLock(const QString& path, const std::function<bool()>& stillSo,
                   const std::function<bool()>& heldByEnded = {}) {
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
    // Still the file that was judged, and still judged so.
    result = Removal::Changed;
    if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &st) == 0 && opened.st_ino == st.st_ino &&
        opened.st_dev == st.st_dev && stillSo())
      result = unlinkIt();
  } else if (heldByEnded && heldByEnded() && ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &st) == 0 &&
             opened.st_ino == st.st_ino && opened.st_dev == st.st_dev) {
    result = unlinkIt();
  }
  ::close(fd);
  return result;
}

}  // namespace

SingleInstance::SingleInstance(QString profileFolder, Options options)
    : folder_(std::move(profileFolder)), options_(options) {}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release() {
  // The socket goes before the lock, so that a start that finds the lock free
  // never meets this copy's socket.
  delete std::exchange(listenAgain_, nullptr);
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

QString SingleInstance::lockPath() const { return QDir(folder_).filePath(QString::fromLatin1(kLockFileName)); }

SingleInstance::Outcome SingleInstance::start() {
  if (folder_.isEmpty() || !QDir().mkpath(folder_)) {
    std::cerr << "WARNING: no profile folder to lock; another copy of the program may run on it" << std::endl;
    return Outcome::NoLock;
  }
  const QString lockPath = this->lockPath();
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
    Removal removal = Removal::Held;
    switch (askRunningCopy(lockPath)) {
      case Answer::Raised:
        std::cerr << "INFO: the program is already open on this profile; its window was brought forward"
                  << std::endl;
        return Outcome::HandedOver;
      case Answer::Silent:
        std::cerr << "ERROR: another copy of the program holds " << QDir::toNativeSeparators(folder_).toStdString()
                  << " and did not answer" << std::endl;
        return Outcome::OtherNotAnswering;
      case Answer::OtherComputer:
        std::cerr << "WARNING: " << shownPath << " was left by another computer (" << lockHostName_.toStdString()
                  << ") and no copy here answers" << std::endl;
        return Outcome::LeftByOtherComputer;
      case Answer::HeldByOtherProgram:
        std::cerr << "ERROR: " << shownPath << " is held by another program: " << holderName_.toStdString()
                  << " (process " << holderPid_ << ")" << std::endl;
        return Outcome::HeldByOtherProgram;
      case Answer::LockNamesNoCopy:
        removal = removeLock(lockPath, [&] { return lockNamesNoCopy(lockPath); });
        if (removal == Removal::Removed)
          std::cerr << "WARNING: " << shownPath << " named no running copy of the program (left damaged); taken over"
                    << std::endl;
        break;
      case Answer::OwnerEnded:
        removal = removeLock(
            lockPath,
            [&] {
              const auto owner = readLockOwner(lockPath);
              return owner && takenHere(*owner) && ownerEnded(*owner);
            },
            [&] {
              const auto owner = readLockOwner(lockPath);
              return owner && takenHere(*owner) && fileLockHolder(lockPath) == owner->pid && ownerEnded(*owner);
            });
        if (removal == Removal::Removed)
          std::cerr << "WARNING: " << shownPath << " named a copy of the program that has ended; taken over"
                    << std::endl;
        break;
    }
    if (removal == Removal::Failed) {
      std::cerr << "WARNING: cannot remove " << shownPath << ", which names no running copy of the program;"
                << " another copy may run on the same profile" << std::endl;
      return Outcome::NoLock;
    }
  }
  std::cerr << "ERROR: another copy of the program holds " << QDir::toNativeSeparators(folder_).toStdString()
            << " and did not answer" << std::endl;
  return Outcome::OtherNotAnswering;
}

SingleInstance::Outcome SingleInstance::takeOver() {
  const QString lockPath = this->lockPath();
  const QString hostName = lockHostName_;
  // Only the lock that was shown to the operator, and never one a process
  // here holds: a copy that started here meanwhile keeps its own.
  const Removal removal = removeLock(lockPath, [&] {
    const auto owner = readLockOwner(lockPath);
    return owner && !takenHere(*owner) && owner->hostName == hostName;
  });
  switch (removal) {
    case Removal::Removed:
      std::cerr << "WARNING: the lock left by " << hostName.toStdString() << " was taken over at the operator's word"
                << std::endl;
      return start();
    case Removal::Changed:
      return start();
    case Removal::Held:
      std::cerr << "ERROR: the lock left by " << hostName.toStdString() << " is held by a process here" << std::endl;
      return Outcome::OtherNotAnswering;
    case Removal::Failed:
      break;
  }
  std::cerr << "WARNING: cannot remove " << QDir::toNativeSeparators(lockPath).toStdString()
            << "; another copy may run on the same profile" << std::endl;
  return Outcome::NoLock;
}

void SingleInstance::listen() {
  server_ = std::make_unique<QLocalServer>();
  // A name in the abstract namespace leaves no file behind when the program
  // is killed, so a later start never finds a dead socket in its way.
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (!server_->listen(serverName(folder_))) {
    const bool inUse = server_->serverError() == QAbstractSocket::AddressInUseError;
    if (!listenAgain_)
      std::cerr << "WARNING: a later start cannot bring this window forward"
                << (inUse ? " while a copy that is ending keeps its address: " : ": ")
                << server_->errorString().toStdString() << std::endl;
    server_.reset();
    // A copy whose lock was taken over as it ended keeps the address until
    // its last thread ends.
    if (inUse && !listenAgain_) {
      listenAgain_ = new QTimer(this);
      listenAgain_->setInterval(1000);
      connect(listenAgain_, &QTimer::timeout, this, [this] { listen(); });
      listenAgain_->start();
    }
    return;
  }
  delete std::exchange(listenAgain_, nullptr);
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
  std::unique_ptr<QLocalSocket> socket;
  QByteArray reply;
  // The running copy may have taken the lock a moment ago and not be
  // listening yet, or be busy: ask again until the limit. Its answer is
  // waited for in short turns with a look at the lock between them: a copy
  // that ends while asked may keep its socket open, answering no one.
  do {
    const int turn = int(std::clamp<qint64>(deadline.remainingTime(), 1, 200));
    if (!socket) {
      socket = std::make_unique<QLocalSocket>();
      socket->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
      socket->connectToServer(name);
      reply.clear();
      if (socket->waitForConnected(turn)) {
        socket->write(kRaise);
        socket->flush();
      } else {
        socket.reset();
      }
    } else {
      socket->waitForReadyRead(turn);
      reply += socket->readAll();
    }
    if (reply == kRaised) return Answer::Raised;
    if (socket && (reply.endsWith('\n') || reply.size() > kMaxRequestBytes ||
                   socket->state() != QLocalSocket::ConnectedState))
      socket.reset();
    // No copy of the program keeps the file so; another program does.
    if (const qint64 holder = fileLockHolder(lockPath); holder > 0) {
      const QString holderName = processName(holder);
      if (!holderName.isEmpty() && !isThisProgram(holderName)) {
        holderPid_ = holder;
        holderName_ = holderName;
        return Answer::HeldByOtherProgram;
      }
    }
    if (const auto owner = readLockOwner(lockPath)) {
      unclaimed.invalidate();
      // No copy here can hold a lock another computer took: there is no one
      // here to wait for, and only the operator can say whether it still runs there.
      if (!takenHere(*owner)) {
        lockHostName_ = owner->hostName;
        return Answer::OtherComputer;
      }
      if (ownerEnded(*owner)) return Answer::OwnerEnded;
    } else if (!lockNamesNoCopy(lockPath)) {
      unclaimed.invalidate();
    } else if (!unclaimed.isValid()) {
      unclaimed.start();
    } else if (unclaimed.hasExpired(options_.unclaimedLockGraceMs)) {
      return Answer::LockNamesNoCopy;
    }
    if (!socket) QThread::msleep(100);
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
