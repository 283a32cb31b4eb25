/*
 * Keeps one frame file per frame kind and accepts a file only after a check on a worker thread
 * found it drawable and left a copy of it. Checks go through look(), a coroutine that joins a
 * check of the same path under way or starts lookAt on a pool. Its answer is stored by record(),
 * and lastProblem and drawableCopy read it from there without asking the file. Setting a file
 * raises a count for its path, by which checkAsShown decides whether to check again. The colour
 * adjustments stand apart: values per kind, whose setters raise one shared version counter.
 */
#include "app/core/services/frame_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_file_check.h"
#include "base/work_dir.h"

namespace {

// The sizes come from readInfo, so a picture past the limits is refused before it is decoded. When
// readInfo gives nothing, the decode alone decides.
FrameManager::PictureProblem pictureProblem(const QByteArray& bytes) {
  using Problem = FrameManager::PictureProblem;
  // A frame is drawn whole at print, by the compositor and the bakes, each
  // within one decode's budget: one past it would print without its frame,
  // although the screen, sharing a larger room, still shows it.
  if (const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(bytes)) {
    // Widened before multiplying: 50000 by 50000 is 2,500,000,000, more than a 32-bit int holds.
    const qint64 pixels = qint64(info->storedSize.width()) * info->storedSize.height();
    if (pixels > PictureDecoder::kMaxPixels || PictureDecoder::decodeBytes(*info) > PictureDecoder::kDecodeBudgetBytes)
      return Problem::TooLarge;
    // A JPEG cut short decodes with its lower part grey, and would print so.
    if (info->format == "jpeg" && picture_file_check::checkJpeg(bytes) != PictureFileProblem::None)
      return Problem::Unreadable;
  }
  return PictureDecoder::decode(bytes).isNull() ? Problem::Unreadable : Problem::None;
}

// Where the drawable copies go; asks no file.
QString copiesFolder() {
  return QDir(QString::fromStdString(base::workDirPath().string())).filePath(QStringLiteral("frame_copies"));
}

// Writes `bytes` as the copy named after its content in `folder`, unless
// that copy is there already; its path, empty when it cannot be written.
QString writeCopy(const QByteArray& bytes, const QString& suffix, const QString& folder) {
  if (base::ensureWorkDir().empty() || !QDir().mkpath(folder)) return {};
  // The hash ties the name to the bytes, so changed content gets a new path and a copy already
  // handed out keeps its picture. "A.JPG" ends in ".jpg", a name without a suffix in ".img".
  const QString name = QStringLiteral("frame_") +
                       QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
                       QLatin1Char('.') + (suffix.isEmpty() ? QStringLiteral("img") : suffix.toLower());
  const QString path = QDir(folder).filePath(name);
  // A missing file has size 0 and goes on to be written; a copy of another length is written anew.
  if (QFileInfo(path).size() == bytes.size()) return path;
  // The data takes its final name only at commit, so a reader never meets a half-written copy, and
  // a failed write leaves whatever stood under that name.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) return {};
  return path;
}

}  // namespace

FrameManager::FrameManager(QObject* parent, std::chrono::milliseconds limit)
    : QObject(parent),
      checks_(std::make_unique<FileWorkPool>(FileWorkLane::FrameChecks, limit)),
      screenChecks_(std::make_unique<FileWorkPool>(FileWorkLane::FrameShownChecks, limit)) {
  for (FrameType t : kFramedFrameTypes) {
    brightness_[t] = 0.0;
    saturation_[t] = 0.0;
    temperature_[t] = 0.0;
  }
}

FrameManager::~FrameManager() = default;

bool FrameManager::hasFrameFileForType(FrameType type) const { return frameFiles_.count(type) > 0; }

std::optional<QString> FrameManager::getFrameFileForType(FrameType type) const {
  auto it = frameFiles_.find(type);
  if (it == frameFiles_.end()) return std::nullopt;
  return it->second;
}

QList<FrameType> FrameManager::getFrameTypesWithFiles() const {
  QList<FrameType> types;
  for (FrameType t : kFramedFrameTypes)
    if (hasFrameFileForType(t)) types.append(t);
  return types;
}

QCoro::Task<Result<void>> FrameManager::setFrameFileForType(FrameType type, QString path) {
  try {
    if (type == FrameType::None) co_return Failure{GenericError(QStringLiteral("Failed to set frame file: no frame kind"))};
    // The manager may be destroyed while the coroutine is suspended, so this pointer is tested
    // before any member is touched again.
    QPointer<FrameManager> self(this);
    // Asked on a worker: the file may be on a share that stopped answering.
    auto looking = look(*checks_, path);
    const std::optional<Look> found = co_await looking;
    if (!self) co_return Failure{GenericError(QStringLiteral("Failed to set frame file: the frames were closed"))};
    // An answer without content means there was no plain file at the path. No answer at all skips
    // this test and ends as Unreadable below.
    if (found && !found->content)
      co_return Failure{FileSystemError(QStringLiteral("Frame file does not exist: ") + path)};
    const PictureProblem problem = found ? found->problem : PictureProblem::Unreadable;
    if (problem != PictureProblem::None) co_return Failure{ImageError(problemText(problem, path))};
    frameFiles_[type] = path;
    frameFileRevisions_[type] += 1;
    // Counted by path, not by kind: the raised count makes checkAsShown check the file again, even
    // when the same path is set twice. All three updates come before the signal, whose receivers
    // may read them at once.
    settings_[path] += 1;
    emit frameFilesChanged();
    co_return Result<void>::success();
  } catch (const std::exception& e) {
    co_return Failure{GenericError(QStringLiteral("Failed to set frame file: ") + QString::fromUtf8(e.what()))};
  }
}

FrameManager::Look FrameManager::lookAt(const QString& path, std::optional<Checked> known, const QString& copies,
                                        const std::atomic_bool& givenUp) {
  // A pipe, a folder or a device is not opened: opening a pipe waits for a
  // writer that may never come.
  struct stat st {};
  // The stat itself may hang, so givenUp is read after it: a look let go late stops before opening
  // the file.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || givenUp) return {};
  // Whole nanoseconds keep apart two writes within one second: 2 s and 5 ns become 2,000,000,005.
  const auto ns = [](const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
  // Taken before the read: if the file is written to meanwhile, the recorded times are the older
  // ones, and the next check sees a difference and reads it again.
  const Content content{qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim), quint64(st.st_dev), quint64(st.st_ino)};
  // An earlier TooLarge answer has no copy and stands on the content alone. A drawable picture
  // whose copy was deleted is read again, which writes the copy anew.
  if (known && known->content == content && (known->copy.isEmpty() || QFileInfo::exists(known->copy)))
    return {content, known->problem, false, known->copy};
  // A file larger than any picture a print can draw is not read into memory.
  if (content.size > PictureDecoder::kDecodeBudgetBytes) return {content, PictureProblem::TooLarge, false, {}};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {content, PictureProblem::Unreadable, true, {}};
  const QByteArray bytes = file.readAll();
  file.close();
  Look found{content, pictureProblem(bytes), true, {}};
  if (found.problem == PictureProblem::None) {
    found.copy = writeCopy(bytes, QFileInfo(path).suffix(), copies);
    // A frame with nowhere to be printed from cannot be drawn either.
    if (found.copy.isEmpty()) found.problem = PictureProblem::Unreadable;
  }
  return found;
}

QCoro::Task<std::optional<FrameManager::Look>> FrameManager::look(FileWorkPool& pool, QString path) {
  QPointer<FrameManager> self(this);
  std::shared_ptr<Flight> flight;
  if (const auto it = flights_.find(path);
      it != flights_.end() && (it->second->pool == &pool || &pool == screenChecks_.get()))
    flight = it->second;
  if (!flight) {
    std::optional<Checked> known;
    if (const auto it = checked_.find(path); it != checked_.end()) known = it->second;
    flight = std::make_shared<Flight>();
    flight->pool = &pool;
    // The worker gets its own copies of the path and the known answer, shares only the givenUp
    // flag, and holds no pointer to the manager, so it can run on after the manager is gone.
    flight->answer = pool.run(path, [path, known, copies = copiesFolder(), givenUp = flight->givenUp] {
      return lookAt(path, known, copies, *givenUp);
    });
    flights_[path] = flight;
  }
  QFuture<std::optional<Look>> answer = flight->answer;
  const std::optional<Look> found = co_await answer;
  // Done before the test of self, so that the worker is told even when the manager no longer
  // exists.
  if (!found) flight->givenUp->store(true);
  // When three checks share a flight, the first to resume records the answer and the other two
  // skip this, so picturesRead_ rises at most once.
  if (self && !flight->recorded) {
    flight->recorded = true;
    // A choice made while a screen look is under way starts a second flight that takes over the
    // entry. Comparing the flights keeps the older one from removing the newer one's entry.
    if (const auto it = self->flights_.find(path); it != self->flights_.end() && it->second == flight)
      self->flights_.erase(it);
    self->record(path, found);
  }
  co_return found;
}

void FrameManager::record(const QString& path, const std::optional<Look>& found) {
  if (found && found->read) ++picturesRead_;
  // A file that gave no answer, is gone or could not be read is read whole at
  // its next check: a share may answer again, a permission may be mended.
  if (found && found->content && found->problem != PictureProblem::Unreadable) {
    checked_[path] = {*found->content, found->problem, found->copy};
  } else {
    checked_.erase(path);
  }
  // Written for every outcome: one check without an answer turns a path that was drawable into
  // Unreadable, and drawableCopy then gives nothing for it.
  lastProblems_[path] = found ? found->problem : PictureProblem::Unreadable;
}

QCoro::Task<FrameManager::PictureProblem> FrameManager::checkFramePicture(QString path) {
  QPointer<FrameManager> self(this);
  auto looking = look(*checks_, path);
  const std::optional<Look> found = co_await looking;
  const PictureProblem problem = found ? found->problem : PictureProblem::Unreadable;
  // look() has the answer recorded before it returns, so receivers find it in lastProblem. Joined
  // checks each send their own signal.
  if (self) emit self->framePictureChecked(path);
  co_return problem;
}

std::optional<FrameManager::PictureProblem> FrameManager::lastProblem(const QString& path) const {
  const auto it = lastProblems_.find(path);
  if (it == lastProblems_.end()) return std::nullopt;
  return it->second;
}

std::optional<QString> FrameManager::drawableCopy(const QString& path) const {
  // A path never checked has an empty optional here, which also differs from None and so gives no
  // copy.
  if (lastProblem(path) != PictureProblem::None) return std::nullopt;
  const auto it = checked_.find(path);
  if (it == checked_.end() || it->second.copy.isEmpty()) return std::nullopt;
  return it->second.copy;
}

std::optional<QString> FrameManager::drawableCopyForType(FrameType type) const {
  const std::optional<QString> file = getFrameFileForType(type);
  return file ? drawableCopy(*file) : std::nullopt;
}

void FrameManager::checkAsShown(const QString& path) {
  // Every cell of every kind that shows the file asks: one check for them all.
  const int settings = settings_[path];
  // After a file is set once the count is 1: the first cell stores 1 and starts a check, later
  // cells find 1 and return. Setting it again makes 2, which lets one more check through. A path
  // never set counts as 0 and is still checked once.
  const auto [it, first] = shownChecks_.try_emplace(path, settings);
  if (!first && it->second == settings) return;
  // Stored before the check starts, so that cells asking while it runs start no other.
  it->second = settings;
  // Runs to its end by itself; the answer comes by framePictureChecked.
  [](QCoro::Task<void>) {}(checkForScreen(path));
}

QCoro::Task<void> FrameManager::checkForScreen(QString path) {
  QPointer<FrameManager> self(this);
  auto looking = look(*screenChecks_, path);
  // The result is not used here, since look() has already recorded it; only the signal remains to
  // be sent.
  co_await looking;
  if (self) emit self->framePictureChecked(path);
}

// Names the file without its folder. Any problem other than TooLarge, None included, gets the
// unreadable text, so callers test for None first.
QString FrameManager::problemText(PictureProblem problem, const QString& path) {
  const QString name = loc::isolated(QFileInfo(path).fileName());
  if (problem == PictureProblem::TooLarge) return loc::tr("תמונת המסגרת גדולה מדי: {0}", name);
  return loc::tr("לא ניתן לקרוא את תמונת המסגרת: {0}", name);
}

void FrameManager::removeFrameFileForType(FrameType type) {
  // The revision and the recorded check stay, so a file set later continues the count instead of
  // repeating an earlier number.
  if (frameFiles_.erase(type) > 0) emit frameFilesChanged();
}

int FrameManager::frameFileRevision(FrameType type) const {
  auto it = frameFileRevisions_.find(type);
  return it == frameFileRevisions_.end() ? 0 : it->second;
}

std::optional<Frame> FrameManager::getMatchingFrame(ImageOrientation orientation) const {
  // Every orientation other than Portrait takes the landscape list.
  const QList<Frame>& frames = orientation == ImageOrientation::Portrait ? portraitFrames_ : landscapeFrames_;
  if (frames.isEmpty()) return std::nullopt;
  return frames.first();
}

void FrameManager::setAll(Adjustment& adjustment, double value) {
  // NaN is tested first because clamp would pass it through, its comparisons all being false. 1.7
  // becomes 1.0, -3 becomes -1.0 and NaN becomes 0.
  const double v = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
  for (FrameType t : kFramedFrameTypes) adjustment[t] = v;
}

double FrameManager::valueOf(const Adjustment& adjustment, FrameType type) {
  // Uses find, as operator[] would add an entry to the map; a kind without one reads as 0.
  auto it = adjustment.find(type);
  return it == adjustment.end() ? 0.0 : it->second;
}

void FrameManager::bumpVersion() {
  // Callers store their values first, so a receiver of the signal already reads the new ones.
  ++frameEffectsVersion_;
  emit frameEffectsVersionChanged(frameEffectsVersion_);
}

void FrameManager::setAllFramesBrightness(double value) {
  setAll(brightness_, value);
  bumpVersion();
}

void FrameManager::setAllFramesSaturation(double value) {
  setAll(saturation_, value);
  bumpVersion();
}

void FrameManager::setAllFramesTemperature(double value) {
  setAll(temperature_, value);
  bumpVersion();
}

double FrameManager::getFrameBrightness(FrameType type) const { return valueOf(brightness_, type); }
double FrameManager::getFrameSaturation(FrameType type) const { return valueOf(saturation_, type); }
double FrameManager::getFrameTemperature(FrameType type) const { return valueOf(temperature_, type); }

void FrameManager::resetAllFrameEffects() {
  for (FrameType t : kFramedFrameTypes) {
    brightness_[t] = 0.0;
    saturation_[t] = 0.0;
    temperature_[t] = 0.0;
  }
  // One call covers all three adjustments; going through the setters would raise the counter by 3
  // and send three signals.
  bumpVersion();
}
