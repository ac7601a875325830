// sequencerset.cpp - one set box: its editors' rows, its ring links, its
// style by hover and focus, and the selection it reports.
#include "sequencerset.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include "properties/path.h"
#include "sequencer.h"
#include "sequencerproperty.h"
#include "sequencerseteventfilter.h"
#include "sequencerworkspace.h"
#include "setpreview.h"
#include "styles.h"

namespace {

QString titleFor(unsigned number) {
  return QCoreApplication::translate("SequencerSet", "Set %1").arg(number);
}

}  // namespace

SequencerSet::SequencerSet(QSharedPointer<Sequencer> sequencer, unsigned number, QWidget *parent)
    : QGroupBox(titleFor(number), parent),
      m_formLayout(new QFormLayout(this)),
      m_preview(new SetPreview(this)),
      m_sequencer(std::move(sequencer)),
      m_number(number),
      m_focusFilter(new SequencerSetEventFilter(this)) {
  setLayout(m_formLayout);
  m_formLayout->addRow(m_preview);
  m_preview->hide();
  adjustSize();
  resize(SequencerWorkspace::kBoxWidth, height());
  setObjectName(SequencerSetName);
  setFocusPolicy(Qt::ClickFocus);
  updateStyle(m_hovered, hasFocus());
  installEventFilter(m_focusFilter);
  connect(m_focusFilter, &SequencerSetEventFilter::focusIn, this, &SequencerSet::focusIn);
  connect(m_focusFilter, &SequencerSetEventFilter::focusOut, this, &SequencerSet::focusOut);
  connect(m_focusFilter, &SequencerSetEventFilter::mouseButtonRightClicked, this,
          &SequencerSet::mouseButtonRightClicked);
}

SequencerSet::~SequencerSet() {
  m_focusFilter->disconnect(this);
}

void SequencerSet::addProperty(SequencerProperty *property) {
  if (!property) return;
  if (property->featureId() == 255) {
    m_pathProperty = property;
  } else {
    const int index = static_cast<int>(
        qMin<quint32>(property->featureId(), static_cast<quint32>(m_properties.size())));
    m_properties.insert(index, property);
  }
  for (const SequencerProperty::Row &row : property->rows()) {
    m_formLayout->addRow(row.first, row.second);
    row.first->show();
    row.second->show();
  }
  nameEditors(property);
}

void SequencerSet::nameEditors(SequencerProperty *property) {
  const QList<SequencerProperty::Row> rows = property->rows();
  if (rows.isEmpty()) return;
  // The first row's label is the feature's (translated) name; the others'
  // are its parts, indented with blanks.
  const auto *header = qobject_cast<const QLabel *>(rows.first().first);
  const QString feature = header ? header->text() : property->name();
  for (int i = 0; i < rows.size(); ++i) {
    auto *label = qobject_cast<QLabel *>(rows.at(i).first);
    QWidget *editor = rows.at(i).second;
    const QString part = i > 0 && label ? label->text().trimmed() : QString();
    const QString name =
        part.isEmpty()
            ? QCoreApplication::translate("SequencerSet", "Set %1, %2").arg(m_number).arg(feature)
            : QCoreApplication::translate("SequencerSet", "Set %1, %2, %3")
                  .arg(m_number)
                  .arg(feature, part);
    editor->setAccessibleName(name);
    // Some assistive tools name an editor by its label (the label relation;
    // a combo box's own name is its value there): the label carries it too.
    if (label) {
      label->setBuddy(editor);
      label->setAccessibleName(name);
    }
  }
}

void SequencerSet::nameAllEditors() {
  for (SequencerProperty *property : qAsConst(m_properties)) nameEditors(property);
  if (m_pathProperty) nameEditors(m_pathProperty);
}

void SequencerSet::removeProperty(unsigned featureId) {
  SequencerProperty *found = nullptr;
  for (SequencerProperty *property : m_properties) {
    if (property->featureId() == featureId) {
      found = property;
      break;
    }
  }
  if (!found) return;
  m_properties.removeAll(found);
  delete found;
  adjustSize();
  resize(SequencerWorkspace::kBoxWidth, height());
}

void SequencerSet::setPreviewVisible(bool visible) {
  if (m_preview->isVisibleTo(this) == visible) return;
  m_preview->setVisible(visible);
  adjustSize();
  resize(SequencerWorkspace::kBoxWidth, height());
}

void SequencerSet::setNumber(unsigned number) {
  m_number = number;
  setTitle(titleFor(number));
  nameAllEditors();
}

void SequencerSet::setNext(SequencerSet *n) {
  m_next = n;
  if (n && n->m_previous != this) n->m_previous = this;
}

void SequencerSet::setPrevious(SequencerSet *p) {
  m_previous = p;
  if (p && p->m_next != this) p->m_next = this;
}

int SequencerSet::pathNextSet() const {
  const auto *path = qobject_cast<const Properties::Path *>(m_pathProperty);
  return path ? path->nextSet() : -1;
}

void SequencerSet::showPathProblem(const QString &why) {
  if (auto *path = qobject_cast<Properties::Path *>(m_pathProperty)) path->markNextSet(why);
}

void SequencerSet::updateStyle(bool hovered, bool focused) {
  // The style sheet gives the normal look and never changes; the accent
  // border and title are painted over it (paintEvent). A change repaints
  // the frame's edges and the title and nothing else: this runs for every
  // frame of a sequence run, for the box that gets the active mark and the
  // one that loses it, and re-polishing a box (parsing its style sheet,
  // handing a palette to each of its editors) took milliseconds.
  if (styleSheet().isEmpty()) setStyleSheet(SetStateStyle);
  if (m_borderHighlighted == hovered && m_titleHighlighted == focused) return;
  m_borderHighlighted = hovered;
  m_titleHighlighted = focused;
  // The frame and the title lie outside the contents (the editors' area).
  update(QRegion(rect()) - contentsRect());
}

bool SequencerSet::borderHighlighted() const {
  return m_borderHighlighted;
}

bool SequencerSet::titleHighlighted() const {
  return m_titleHighlighted;
}

void SequencerSet::paintMarks() {
  if (!m_borderHighlighted && !m_titleHighlighted) return;
  // Painted for the marked boxes at every shown frame of a run: the colour
  // constants are read once.
  static const QColor accent = styleColor(ColorAccent);
  static const QColor accentLight = styleColor(ColorAccentLight);
  static const QColor textOnAccent = styleColor(ColorTextOnAccent);
  // Where the style sheet puts the frame and the title's text; the title's
  // 1 px border and its 5 px padding above and below (SetBoxStyle) lie
  // around the text.
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect frame =
      style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
  const QRect text =
      style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
  const QRect title = text.adjusted(-1, -6, 1, 6);
  QPainter painter(this);
  if (m_titleHighlighted) {
    painter.fillRect(title.adjusted(1, 1, -1, -1), accentLight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, textOnAccent);
    style()->drawItemText(&painter, text, Qt::AlignCenter, palette, true, this->title(),
                          QPalette::WindowText);
  }
  // The frame's sides and bottom (its top keeps the normal colour) and the
  // title's sides and top: the accent outline of the box; a focused title
  // has its bottom too.
  painter.setPen(accent);
  if (m_borderHighlighted) {
    painter.drawLine(frame.left(), frame.top() + 1, frame.left(), frame.bottom());
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.right(), frame.top() + 1, frame.right(), frame.bottom());
  }
  painter.drawLine(title.topLeft(), title.topRight());
  painter.drawLine(title.topLeft(), title.bottomLeft());
  painter.drawLine(title.topRight(), title.bottomRight());
  if (m_titleHighlighted) painter.drawLine(title.bottomLeft(), title.bottomRight());
}

void SequencerSet::mouseButtonRightClicked(QMouseEvent *) {}

void SequencerSet::mouseButtonLeftClicked(QMouseEvent *) {}

void SequencerSet::focusIn() {
  // Each editor swallows its own camera failures, so selection proceeds.
  for (SequencerProperty *property : m_properties) property->setCameraParameters();
  emit selectedEvent(this);
}

void SequencerSet::focusOut() {
  emit selectedEvent(nullptr);
}

void SequencerSet::keyDeletePressed() {
  emit deleteEvent(this);
}

void SequencerSet::enterEvent(QEvent *) {
  m_hovered = true;
  updateStyle(true, hasFocus());
}

void SequencerSet::leaveEvent(QEvent *) {
  m_hovered = false;
  updateStyle(false, hasFocus());
}

void SequencerSet::paintEvent(QPaintEvent *event) {
  bool focused = hasFocus();
  for (int i = 0; !focused && i < m_properties.size(); ++i)
    focused = m_properties.at(i)->editorHasFocus();
  // Restyle only on a change, so that painting does not restyle (and so
  // repaint) at every paint.
  if (m_hovered != m_paintedHover || focused != m_paintedFocus) updateStyle(m_hovered, focused);
  m_paintedFocus = focused;
  m_paintedHover = m_hovered;
  QGroupBox::paintEvent(event);
  paintMarks();
}
