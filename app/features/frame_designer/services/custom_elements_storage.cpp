#include "app/features/frame_designer/services/custom_elements_storage.h"

#include <qcoro/qcorofuture.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "base/stored_json.h"
#include "app/shared/page_file_work.h"
#include "base/whole_file.h"

namespace {

// Runs on the file worker: creates the folder and copies the source to the
// first "el_<ms>.<ext>" there that no file has, never replacing one. A
// failure says why in the interface's language (the system's words go to the log).
Result<QString> copyIntoFolder(const QString& folder, const QString& sourcePath, const QString& extension) {
  if (folder.isEmpty() || !QDir().mkpath(folder))
    return Failure{FileSystemError(loc::tr("לא ניתן ליצור את התיקייה {0}", loc::isolatedPath(folder)))};
  for (qint64 ms = QDateTime::currentMSecsSinceEpoch();; ++ms) {
    const QString target = folder + QStringLiteral("/el_") + QString::number(ms) + QLatin1Char('.') + extension;
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) continue;
    const Result<QByteArray> read = readFileBytes(sourcePath);
    if (read.isFailure()) {
      AppConsole::print(QStringLiteral("ERROR: CustomElementsStorage - ") + read.error()->message);
      return Failure{FileSystemError(loc::tr("לא ניתן לקרוא את {0}", loc::isolatedPath(sourcePath)))};
    }
    const QByteArray& bytes = read.value();
    // Whole or not at all: a full disk leaves no cut-off element behind.
    base::FileWriteError error;
    base::ReplaceOptions newFile;
    newFile.keepExisting = true;
    if (base::replaceFile(target.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), &error,
                          newFile))
      return Success{target};
    // Taken between the check and the copy: try the next name.
    if (error.code == EEXIST) continue;
    AppConsole::print(QStringLiteral("ERROR: CustomElementsStorage - cannot copy ") + sourcePath +
                      QStringLiteral(" to ") + target + QStringLiteral(": ") + QString::fromStdString(error.text));
    return Failure{FileSystemError(writeFailureReason(error))};
  }
}

// The name shown for an upload: without one trailing ".svg", ".png", ".jpg"
// or ".jpeg" in any letter case.
QString displayName(const QString& name) {
  static const QRegularExpression kExtension(QStringLiteral("\\.(svg|png|jpg|jpeg)\\z"),
                                             QRegularExpression::CaseInsensitiveOption);
  QString shown = name;
  return shown.remove(kExtension);
}

// What follows the last "." of the name's last path part, so that nothing in
// the name chooses the folder; "png" without one.
QString extensionOf(const QString& name) {
  const QString fileName = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QStringLiteral("png") : fileName.mid(dot + 1);
}

}  // namespace

CustomElementsStorage::CustomElementsStorage(PreferencesStore* store, QString documentsFolder, QObject* parent)
    : QObject(parent), store_(store), documentsFolder_(std::move(documentsFolder)) {}

CustomElementsStorage::~CustomElementsStorage() = default;

PreferencesStore* CustomElementsStorage::store() {
  // Without a store of its own, the registry's at each use: the designer's
  // service lives as long as the process, longer than a registry it once read.
  return store_ ? store_ : ServiceLocator::tryGet<PreferencesStore>();
}

QString CustomElementsStorage::folder() const {
  const QString documents = documentsFolder_.isEmpty()
                                ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                : documentsFolder_;
  // Without a documents folder there is no place for copies (never the root).
  return documents.isEmpty() ? QString() : documents + QStringLiteral("/custom_elements");
}

void CustomElementsStorage::load() {
  loaded_ = true;
  elements_.clear();
  unlisted_ = nlohmann::ordered_json::array();
  damagedText_.reset();
  PreferencesStore* prefs = store();
  if (!prefs) return;
  const QString key = QString::fromLatin1(kPreferenceKey);
  const std::optional<QString> text = prefs->getString(key);
  if (!text) {
    if (prefs->contains(key))
      AppConsole::print(QStringLiteral("ERROR: CustomElementsStorage - stored elements are not a text, read as none"));
    return;
  }
  if (text->isEmpty()) return;

  const nlohmann::ordered_json list = base::storedjson::parse<nlohmann::ordered_json>(text->toStdString());
  if (!list.is_array()) {
    damagedText_ = *text;
    return;
  }
  for (const auto& entry : list) {
    try {
      ElementAsset asset = ElementAsset::fromJson(entry);
      if (QFileInfo(asset.assetPath).isFile()) {
        elements_.append(std::move(asset));
        continue;
      }
    } catch (const std::exception&) {
    }
    unlisted_.push_back(entry);
  }
}

void CustomElementsStorage::ensureLoaded() {
  // A write before the first load would replace the stored list.
  if (!loaded_) load();
}

QCoro::Task<Result<ElementAsset>> CustomElementsStorage::addFromFile(QSizeF defaultSize, QString name,
                                                                     QString sourcePath) {
  ensureLoaded();
  QPointer<CustomElementsStorage> self(this);
  // The copy's own handle, with the operator's file limit of now: a source
  // that gives no answer holds only its copy, and never the store's end.
  const std::unique_ptr<FileWorkPool> files = pageFileWork(FileWorkLane::ElementCopies);
  QFuture<std::optional<Result<QString>>> copying =
      files->run(sourcePath, [folder = folder(), sourcePath, extension = extensionOf(name)] {
        return copyIntoFolder(folder, sourcePath, extension);
      });
  const std::optional<Result<QString>> answered = co_await copying;
  if (!self) co_return Failure{GenericError(QStringLiteral("The element store was closed"))};
  if (!answered) co_return Failure{FileSystemError(filesGaveNoAnswer({sourcePath}))};
  const Result<QString>& copied = *answered;
  if (copied.isFailure()) co_return Failure{*copied.error()};

  ElementAsset asset;
  asset.id = newAssetId();
  asset.name = displayName(name);
  asset.assetPath = copied.value();
  asset.category = ElementCategoryType::wedding;
  asset.defaultSize = defaultSize;
  asset.tags = {QStringLiteral("custom"), QStringLiteral("uploaded")};
  QList<ElementAsset> next = elements_;
  next.prepend(asset);
  const Result<void> stored = persist(std::move(next));
  if (stored.isFailure()) co_return Failure{*stored.error()};
  co_return Success{asset};
}

Result<void> CustomElementsStorage::remove(const QString& id) {
  ensureLoaded();
  QList<ElementAsset> next = elements_;
  next.removeIf([&](const ElementAsset& a) { return a.id == id; });
  return persist(std::move(next));
}

Result<void> CustomElementsStorage::persist(QList<ElementAsset> next) {
  PreferencesStore* prefs = store();
  if (!prefs) return Failure{GenericError(QStringLiteral("Cannot store the custom elements: no preferences store"))};
  const QString key = QString::fromLatin1(kPreferenceKey);
  if (damagedText_) {
    const QString backupKey = key + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!prefs->setString(backupKey, *damagedText_)) {
      return Failure{GenericError(QStringLiteral("Cannot store the custom elements: the preferences store refused"))};
    }
    AppConsole::print(QStringLiteral("ERROR: CustomElementsStorage - stored elements unreadable, kept as ") +
                      backupKey);
    damagedText_.reset();
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ElementAsset& asset : next) list.push_back(asset.toJson());
  for (const auto& entry : unlisted_) list.push_back(entry);
  if (!prefs->setString(key, QString::fromStdString(list.dump()))) {
    return Failure{GenericError(QStringLiteral("Cannot store the custom elements: the preferences store refused"))};
  }
  elements_ = std::move(next);
  return Result<void>::success();
}

QString CustomElementsStorage::newAssetId() const {
  // Removing one of two assets that share an id would remove both.
  for (qint64 ms = QDateTime::currentMSecsSinceEpoch();; ++ms) {
    const QString id = QStringLiteral("custom_") + QString::number(ms);
    if (std::none_of(elements_.cbegin(), elements_.cend(), [&](const ElementAsset& a) { return a.id == id; }))
      return id;
  }
}
