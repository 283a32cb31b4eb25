// One copy of the program per profile folder: two copies on the same stored
// files would each overwrite what the other stored (stars, the print counts).
//
// The first start takes a lock file in the profile folder and listens on a
// local socket named after the folder; a later start finds the lock taken, asks
// the running copy over the socket to bring its window forward, and ends.
//
//   host::SingleInstance instance(profileFolder);
//   switch (instance.start()) { case Outcome::HandedOver: return 0; ... }
//   connect(&instance, &SingleInstance::raiseRequested, ...);
//
// A lock left behind by a copy that crashed or ended (its process is gone or
// ending, also while a later start is asking it, even while a thread of it
// stuck in a file still keeps the lock file open) is taken over, and so is one that
// names no copy at all (a file left empty or damaged by a power cut, a folder
// of that name) once no copy answers for a moment. A lock another computer
// took (a profile copied or restored to this one) is the operator's to take
// over: only they know whether the program still runs there. A lock a process
// here holds is never taken.
// UI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QTimer;

namespace host {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  enum class Outcome {
    First,                // the lock is this copy's: run
    HandedOver,           // another copy runs on the folder and brought its window forward: end
    OtherNotAnswering,    // another copy holds the lock and did not answer: end, saying so
    LeftByOtherComputer,  // another computer (lockHostName) took the lock and no copy here answers: ask
    HeldByOtherProgram,   // a program that is not this one (holderName) keeps the lock file: end, saying so
    NoLock,               // the lock cannot be made here (no folder, no permission): run unguarded
  };

  struct Options {
    // How long a later start keeps asking the running copy, which may still be
    // starting or busy for a moment.
    int answerLimitMs = 10000;
    // How long a lock that names no copy must stay so, with no copy
    // answering, before it is taken over: a copy taking the lock at this
    // moment has written its name into it long before.
    int unclaimedLockGraceMs = 1000;
  };

  explicit SingleInstance(QString profileFolder) : SingleInstance(std::move(profileFolder), Options{}) {}
  SingleInstance(QString profileFolder, Options options);
  ~SingleInstance() override;

  // Once, before anything in the profile folder is read or written. Blocks for
  // at most answerLimitMs when another copy holds the lock.
  Outcome start();
  // After LeftByOtherComputer, when the operator opens the program anyway:
  // removes that lock, unless it changed or a process here holds it, and
  // starts again.
  Outcome takeOver();
  // Lets the next start in: the socket, then the lock. For a close that may
  // still wait on work it leaves behind (a file on a share that stopped
  // answering), before it waits.
  void release();

  // The host name in a lock another computer left.
  const QString& lockHostName() const { return lockHostName_; }
  // The program that keeps the lock file, and its process.
  const QString& holderName() const { return holderName_; }
  qint64 holderPid() const { return holderPid_; }

  // The file name of the lock inside the profile folder.
  static constexpr const char* kLockFileName = "stickora.lock";

  // The local socket's name for `profileFolder`: the same for every spelling
  // of the folder, different for every user and folder.
  static QString serverName(const QString& profileFolder);

  // "The program is already open" in the interface's language, as stored in
  // the profile folder's preferences (Hebrew unless English was chosen).
  static QString alreadyOpenText(const QString& profileFolder);
  static bool interfaceIsEnglish(const QString& profileFolder);

 signals:
  // A later start asked for the window.
  void raiseRequested();

 private:
  enum class Answer { Raised, Silent, LockNamesNoCopy, OwnerEnded, OtherComputer, HeldByOtherProgram };
  Answer askRunningCopy(const QString& lockPath);
  void listen();
  QString lockPath() const;

  QString folder_;
  Options options_;
  QString lockHostName_;
  QString holderName_;
  qint64 holderPid_ = 0;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
  // While an ending copy still keeps the address, listening is tried again.
  QTimer* listenAgain_ = nullptr;
};

}  // namespace host
