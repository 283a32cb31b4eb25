/*
 * Turns the inputs of a print into texts that name jobs and cached files, and hashes some of those
 * texts. jobKeyText() feeds jobKey(), while photoContent() or preRenderContent() describes each
 * page cell for pageHash(), which starts from the shared pageDescriptor(). The functions keep no
 * state, so equal inputs give equal names in any order of calls. Labels, field order and decimal
 * places are all part of a name: altering one changes the names built from it, and files stored
 * under the earlier names are no longer found.
 */
#include "app/features/printing/domain/print_cache_keys.h"

#include <QCryptographicHash>
#include <QLocale>
#include <algorithm>
#include <cmath>

#include "app/core/services/print_source_provider.h"
#include "app/features/effects/models/effect_type.h"
#include "app/features/printing/domain/print_cell_list.h"

namespace {

// The length is passed along because a string_view need not end in a null character.
QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

// A file of 2048 bytes changed at 1700 ms gives "2048:1700"; the empty stamp gives "0:0".
QString FileStamp::text() const { return QString::number(size) + QLatin1Char(':') + QString::number(mtimeMs); }

// Each 16-bit unit is mixed in whole, not byte by byte, so text beyond Latin-1 hashes differently
// from its UTF-8 bytes. The multiplication wraps modulo 2^64, which is well defined for an
// unsigned type.
QString PrintCacheKeys::fnv1aHex(QStringView text) {
  quint64 h = 14695981039346656037ULL;
  for (const QChar unit : text) {
    h ^= unit.unicode();
    h *= 1099511628211ULL;
  }
  // Keeps the value within a signed 64-bit integer: for "abc", e71fa2190541574b becomes
  // 671fa2190541574b.
  h &= 0x7FFFFFFFFFFFFFFFULL;
  return QString::number(h, 16);
}

// Values that round to the same last place give the same text, so they share a key: 1.00001 and
// 1.00002 are both "1.0000" with 4 places.
QString PrintCacheKeys::fixed(double value, int places) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  return QString::number(value, 'f', places);
}

QString PrintCacheKeys::shortestReal(double value) {
  if (!std::isfinite(value)) return fixed(value, 0);
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Only plain whole numbers get the ending; a text that already has a point or an exponent stays
  // as it is.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

// When every effect is at its default the result is empty, and jobKeyText() uses that to tell
// whether the photo has effects at all.
QString PrintCacheKeys::effectsText(const ImageEffectsModel& effects) {
  QString text;
  for (const EffectType type : kAllEffectTypes) {
    const double value = effects.getEffect(type);
    const double neutral = EffectTypeExtension::defaultValue(type);
    // NaN is tested first because any comparison with it is false, so the difference alone would
    // drop it as if it were neutral.
    if (std::isnan(value) || std::abs(value - neutral) > 0.001)
      text += EffectTypeExtension::name(type) + QLatin1Char('=') + fixed(value, 3) + QLatin1Char(',');
  }
  return text;
}

// Appends one block per photo, closed by ";", then the settings shared by all pages. The photos
// keep their list order, so the same photos in another order give another key.
QString PrintCacheKeys::jobKeyText(const QList<JobKeyPhoto>& photos, const BackgroundPrintSettings& settings,
                                   const std::optional<MagnetSizeModel>& magnet) {
  QString text;
  for (const JobKeyPhoto& entry : photos) {
    const ImageItem& p = entry.photo;
    // expand() makes no cells for such a photo, so it must not influence the key either.
    if (p.duplicateCount < 1) continue;
    text += p.id + QLatin1Char(':') + QString::number(p.duplicateCount) + QLatin1Char(':') +
            latin(frameTypeKey(p.frameType)) + QLatin1Char(':') + fixed(p.imageScale, 4) + QLatin1Char(':') +
            fixed(p.imageOffset.x(), 3) + QLatin1Char(':') + fixed(p.imageOffset.y(), 3) + QLatin1Char(':') +
            fixed(p.imageRotation, 3) + QLatin1Char(':');
    // Without a frame the colour adjustments cannot show, so changing them leaves the key of an
    // unframed photo as it was.
    if (p.frameType != FrameType::None) {
      text += QStringLiteral("fb") + fixed(entry.frameBrightness, 3) + QStringLiteral("fs") +
              fixed(entry.frameSaturation, 3) + QStringLiteral("ft") + fixed(entry.frameTemperature, 3) +
              QStringLiteral("ff=") + entry.frameFile + QLatin1Char('@') + entry.frameStamp.text() +
              QLatin1Char(':');
    }
    const QString effects = effectsText(entry.effects);
    text += effects;
    if (entry.preset != StylePreset::none) text += QStringLiteral("preset=") + stylePresetName(entry.preset) + QLatin1Char(':');
    // The photo file itself, and the on-screen cell its pan and stroke were
    // measured in. The home screen's cells report their size as they are
    // first shown; a photo drawn plainly prints the same pages whatever it
    // was, so that report must not make a running preparation's pages "other".
    text += QStringLiteral("src=") + p.path + QLatin1Char('@') + entry.photoStamp.text();
    // The test uses the same hasTransform() as PrintCellList::build(), plus style and effects. A
    // cell of 320 by 240 gives "|vp=320.0x240.0", an unknown one "|vp=n".
    if (PrintCellList::hasTransform(p) || entry.preset != StylePreset::none || !effects.isEmpty()) {
      text += QStringLiteral("|vp=");
      text += p.editorViewportSize
                  ? fixed(p.editorViewportSize->width(), 1) + QLatin1Char('x') + fixed(p.editorViewportSize->height(), 1)
                  : QStringLiteral("n");
    }
    text += QLatin1Char(';');
  }
  // "r" stands before both the rows and the right margin; their fixed places in the text tell them
  // apart.
  text += QLatin1Char('r') + QString::number(settings.rows) + QLatin1Char('c') + QString::number(settings.cols) +
          QStringLiteral("top") + fixed(settings.marginTopMm, 2) + QLatin1Char('r') +
          fixed(settings.marginRightMm, 2) + QLatin1Char('b') + fixed(settings.marginBottomMm, 2) +
          QLatin1Char('l') + fixed(settings.marginLeftMm, 2) + QStringLiteral("dpi") +
          QString::number(settings.dpi) + QLatin1Char('q') + QString::number(settings.jpegQuality) +
          QStringLiteral("grid") + flag(settings.showCutGrid) + settings.gridColor + QStringLiteral("w") +
          shortestReal(settings.cutGridWidthMm) + QLatin1Char('p');
  if (settings.paper) {
    // The sides, not their order: a paper turned for landscape prints the same pages.
    text += settings.paper->id + QLatin1Char('/') + QString::number(settings.paper->shortSideMm()) +
            QLatin1Char('x') + QString::number(settings.paper->longSideMm());
  } else {
    text += QStringLiteral("null");
  }
  text += QStringLiteral("mag");
  // Width and height stay in order, unlike the paper's sides, because swapping them can change the
  // page orientation: 5 by 7 gives "5.0000x7.0000".
  text += magnet ? fixed(magnet->widthCm, 4) + QLatin1Char('x') + fixed(magnet->heightCm, 4) : QStringLiteral("null");
  return text;
}

// The text is hashed as UTF-8, so paths with any characters count in full; the result has 64 hex
// digits.
QString PrintCacheKeys::jobKey(const QString& keyText) {
  return QString::fromLatin1(QCryptographicHash::hash(keyText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Returns the readable text, not a hash. The path stands last, so a "|" inside it cannot be
// mistaken for the end of an earlier field.
QString PrintCacheKeys::frameBakeKeyText(FrameType type, double brightness, double saturation, double temperature,
                                         qint64 frameMtimeMs, const QString& framePath) {
  return latin(frameTypeKey(type)) + QLatin1Char('|') + fixed(brightness, 4) + QLatin1Char('|') +
         fixed(saturation, 4) + QLatin1Char('|') + fixed(temperature, 4) + QLatin1Char('|') +
         QString::number(frameMtimeMs) + QLatin1Char('|') + framePath;
}

// Returns the text itself, unhashed. It covers photo, framing, frame, cell size and effects, so
// the same photo laid into a cell of another size or turned differently counts as another picture.
QString PrintCacheKeys::preRenderHashText(const PreRenderInputs& in) {
  const ImageItem& p = in.photo;
  QString text = QStringLiteral("src=") + p.path + QStringLiteral("|mt=") + QString::number(in.photoStamp.mtimeMs) +
                 QStringLiteral("|sz=") + QString::number(in.photoStamp.size) + QLatin1Char('|');
  // A cell is drawn from the photo's copies: one made from a copy of an
  // earlier revision is made again.
  text += QStringLiteral("cr=") + QString::number(PrintSourceProvider::kCopyRevision) + QLatin1Char('|');
  text += QStringLiteral("sc=") + fixed(p.imageScale, 4) + QLatin1Char('|');
  text += QStringLiteral("ox=") + fixed(p.imageOffset.x(), 3) + QStringLiteral("|oy=") + fixed(p.imageOffset.y(), 3) +
          QLatin1Char('|');
  text += QStringLiteral("rot=") + fixed(p.imageRotation, 3) + QLatin1Char('|');
  // Written for every photo here, without the condition jobKeyText() applies; an unknown viewport
  // gives "vp=nxn".
  text += QStringLiteral("vp=") + (p.editorViewportSize ? fixed(p.editorViewportSize->width(), 1) : QStringLiteral("n")) +
          QLatin1Char('x') + (p.editorViewportSize ? fixed(p.editorViewportSize->height(), 1) : QStringLiteral("n")) +
          QLatin1Char('|');
  text += QStringLiteral("ft=") + latin(frameTypeKey(p.frameType)) + QStringLiteral("|fp=") + in.framePath +
          QStringLiteral("|fst=") + in.frameStamp.text() + QLatin1Char('|');
  text += QStringLiteral("cw=") + QString::number(in.cellWidth) + QStringLiteral("|ch=") +
          QString::number(in.cellHeight) + QStringLiteral("|rl=") + flag(in.turned) + QLatin1Char('|');
  // The "g=" field is the constant 1.000, so it does not tell pictures apart, but it is still part
  // of each text and removing it would change them all.
  text += QStringLiteral("q=") + QString::number(in.jpegQuality) + QStringLiteral("|g=") + fixed(1.0, 3) +
          QStringLiteral("|preset=") + stylePresetName(in.preset) + QLatin1Char('|');
  text += effectsText(in.effects);
  return text;
}

// Leaves out pan, zoom and style: build() marks cells with any of these as pre-rendered, and
// preRenderContent() describes those. The differing prefixes "photo=" and "pre=" keep the two
// kinds apart.
QString PrintCacheKeys::photoContent(const QString& photoPath, const FileStamp& photoStamp) {
  return QStringLiteral("photo=") + photoPath + QLatin1Char('@') + photoStamp.text();
}

// Embeds the full text instead of a file name, so whatever changes the pre-render changes the hash
// of the page that shows it.
QString PrintCacheKeys::preRenderContent(const PreRenderInputs& inputs) {
  return QStringLiteral("pre=") + preRenderHashText(inputs);
}

// Uses the computed pixel sizes, so settings that round to the same pixels share pages.
// Orientation has no field of its own but shows in the page width and height. An uncorrected cell
// gives "ar0.00000".
QString PrintCacheKeys::pageDescriptor(const PageGeometry& g, int rows, int columns, int dpi, int jpegQuality,
                                       bool showCutGrid, double cutGridWidthMm, const QString& cutGridColor) {
  return QLatin1Char('r') + QString::number(rows) + QLatin1Char('c') + QString::number(columns) +
         QStringLiteral("pw") + QString::number(g.pageWidthPx) + QStringLiteral("ph") +
         QString::number(g.pageHeightPx) + QStringLiteral("ml") + QString::number(g.marginLeftPx) +
         QStringLiteral("mr") + QString::number(g.marginRightPx) + QStringLiteral("mt") +
         QString::number(g.marginTopPx) + QStringLiteral("mb") + QString::number(g.marginBottomPx) +
         QStringLiteral("ecw") + QString::number(g.effectiveCellWidthPx) + QStringLiteral("ech") +
         QString::number(g.effectiveCellHeightPx) + QStringLiteral("ar") + fixed(g.magnetAspectRatio, 5) +
         QStringLiteral("dpi") + QString::number(dpi) + QLatin1Char('q') + QString::number(jpegQuality) +
         QStringLiteral("cg") + flag(showCutGrid) + QLatin1Char('w') + shortestReal(cutGridWidthMm) + cutGridColor;
}

// Cells are added in page order, so two different cells that swap places give another hash.
QString PrintCacheKeys::pageHash(const QString& descriptor, const std::vector<PageHashCell>& cells) {
  QString text = descriptor;
  for (const PageHashCell& cell : cells) {
    text += QLatin1Char('|') + cell.content + QLatin1Char('#') + cell.frame + QLatin1Char('@') +
            cell.frameStamp.text() + QLatin1Char('#');
    // Sorted as a copy, which leaves the caller's cell untouched. Ordering by key makes the hash
    // independent of the order in which the effects were put in the map.
    CellEffectMap sorted = cell.effects;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, value] : sorted) text += key + QLatin1Char('=') + fixed(value, 5) + QLatin1Char(',');
  }
  return fnv1aHex(text);
}
