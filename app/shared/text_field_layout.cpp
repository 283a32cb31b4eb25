#include "app/shared/text_field_layout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <cmath>

#include "app/core/localization/app_locale.h"

namespace {

constexpr char kSideProperty[] = "ownDirectionSide";
constexpr char kLineFitName[] = "lineFit";

// The direction only an empty document takes from the interface: with text,
// each paragraph's first strong letter decides.
void applyDirection(QPlainTextEdit* field) {
  QTextDocument* document = field->document();
  const auto side = Qt::AlignmentFlag(field->property(kSideProperty).toInt());
  const Qt::LayoutDirection direction = document->isEmpty() ? AppLocale::direction() : Qt::LayoutDirectionAuto;
  QTextOption option = document->defaultTextOption();
  if (option.textDirection() == direction && option.alignment() == (Qt::AlignAbsolute | side)) return;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignAbsolute | side);
  document->setDefaultTextOption(option);
}

// Shift+Enter would end a line inside its paragraph, and the new line would
// then run in that paragraph's direction, not its own as the canvas and the
// export draw it: it starts a paragraph, as Enter does.
class ParagraphBreaks : public QObject {
 public:
  explicit ParagraphBreaks(QPlainTextEdit* field) : QObject(field), field_(field) { field->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || field_->isReadOnly()) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::InsertLineSeparator)) return false;
    field_->insertPlainText(QStringLiteral("\n"));
    return true;
  }

 private:
  QPlainTextEdit* field_;
};

// Sets the field's height again when what it is made of changes.
class LineFit : public QObject {
 public:
  LineFit(QPlainTextEdit* field, int lines) : QObject(field), field_(field), lines_(lines) {
    setObjectName(QLatin1String(kLineFitName));
    field->installEventFilter(this);
    fit();
  }
  void setLines(int lines) {
    lines_ = lines;
    fit();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish:
      case QEvent::StyleChange:
      case QEvent::FontChange:
      case QEvent::ContentsRectChange:
        fit();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void fit() {
    // The frame and the style's padding are the contents margins of the field.
    const QMargins frame = field_->contentsMargins();
    // The plain text layout rounds each line up to whole pixels, and scrolls
    // unless a pixel is left below the bottom margin.
    const double line = std::ceil(QFontMetricsF(field_->font()).lineSpacing());
    const double text = 2 * field_->document()->documentMargin() + lines_ * line + 1;
    const int height = frame.top() + frame.bottom() + int(std::ceil(text));
    if (field_->minimumHeight() != height || field_->maximumHeight() != height) field_->setFixedHeight(height);
  }

  QPlainTextEdit* field_;
  int lines_;
};

}  // namespace

void followOwnTextDirection(QPlainTextEdit* field, std::optional<Qt::AlignmentFlag> side) {
  const Qt::LayoutDirection interface = AppLocale::direction();
  field->setLayoutDirection(interface);
  const bool first = !field->property(kSideProperty).isValid();
  field->setProperty(kSideProperty,
                     int(side.value_or(interface == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)));
  if (first) {
    QObject::connect(field->document(), &QTextDocument::contentsChanged, field, [field] { applyDirection(field); });
    new ParagraphBreaks(field);
  }
  applyDirection(field);
}

void fitLines(QPlainTextEdit* field, int lines) {
  if (QObject* fit = field->findChild<QObject*>(QLatin1String(kLineFitName), Qt::FindDirectChildrenOnly)) {
    static_cast<LineFit*>(fit)->setLines(lines);
    return;
  }
  new LineFit(field, lines);
}
