// path.cpp - the path editor. Its lists come from the camera library's own
// sequencer queries (number of sets, supported trigger sources), asked
// directly with the camera's handle; their results are not checked: a failed
// query leaves the zero written before it.
#include "path.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <cstdint>

#include "dialoghabits.h"
#include "sequencerset.h"
#include "vexo_api.h"
#include "vexocamera.h"

namespace Properties {

namespace {

// The next-set list offers at most this many sets (the library's limit).
constexpr int32_t kMaxSets = 255;

int32_t querySequencer(int handle, uint32_t command) {
  int32_t value = 0;
  cl_sequencer(handle, command, &value, sizeof value);
  return value;
}

}  // namespace

Path::Path(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent),
      m_selector(new QLabel(QStringLiteral("0"), this)),
      m_nextSet(new QComboBox(this)),
      m_triggerSource(new QComboBox(this)) {
  const int32_t sets =
      qBound<int32_t>(0, querySequencer(camera->handle(), VEXO_SEQ_GET_SET_COUNT), kMaxSets);
  for (int32_t set = 0; set < sets; ++set) m_nextSet->addItem(QString::number(set));
  const int32_t mask = querySequencer(camera->handle(), VEXO_SEQ_GET_TRIGGER_SOURCES);
  for (const auto &source : triggerSources(mask))
    m_triggerSource->addItem(source.first, source.second);

  // The editors keep the set box's narrow column; their lists show the
  // whole names.
  showFullEntries(m_triggerSource);
  showFullEntries(m_nextSet);

  addRow(headerLabel(tr("Sequencer path")), new QWidget);
  addRow(subLabel(tr("Selector")), m_selector);
  addRow(subLabel(tr("Trigger source")), m_triggerSource);
  addRow(subLabel(tr("Set Next")), m_nextSet);

  VexoSequencerPath path{0, 0, 0, 0};
  const bool havePath = tryRead([&] { path = camera->activePath(); });
  if (havePath) m_selector->setText(QString::number(path.path_index));
  // The set after this box's; past the end of the list for the last
  // possible set, which leaves no next set chosen.
  if (auto *set = qobject_cast<SequencerSet *>(parent))
    m_nextSet->setCurrentIndex(static_cast<int>(set->number()) + 1);
  if (m_triggerSource->count() >= 2)
    m_triggerSource->setCurrentIndex(1);  // the first supported source
  else if (havePath)
    m_triggerSource->setCurrentIndex(m_triggerSource->findData(path.trigger_source));

  for (QWidget *widget : {static_cast<QWidget *>(m_selector), static_cast<QWidget *>(m_nextSet),
                          static_cast<QWidget *>(m_triggerSource)})
    styleEditorWidget(widget);
  connect(m_nextSet, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &Path::setCameraParameters);
  connect(m_nextSet, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this] { markNextSet(QString()); });
  connect(m_triggerSource, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &Path::setCameraParameters);
}

QList<QPair<QString, int>> Path::triggerSources(int mask) {
  // The value of an entry is the source the camera takes, whatever position
  // the entry has in the list.
  QList<QPair<QString, int>> sources{{tr("Off"), VEXO_SEQ_TRIGGER_SOURCE_OFF}};
  if (mask & VEXO_SEQ_TRIGGER_MASK_FRAME_END)
    sources.append({tr("Frame End"), VEXO_SEQ_TRIGGER_SOURCE_FRAME_END});
  if (mask & VEXO_SEQ_TRIGGER_MASK_FRAME_START)
    sources.append({tr("Frame Start"), VEXO_SEQ_TRIGGER_SOURCE_FRAME_START});
  if (mask & VEXO_SEQ_TRIGGER_MASK_EXPOSURE_END)
    sources.append({tr("Exposure End"), VEXO_SEQ_TRIGGER_SOURCE_EXPOSURE_END});
  return sources;
}

QString Path::name() const {
  static const QString text = QStringLiteral(QT_TRANSLATE_NOOP("SequencerFeatures", "Path"));
  return text;
}

int Path::nextSet() const {
  return m_nextSet->currentIndex();
}

int Path::triggerSource() const {
  const QVariant value = m_triggerSource->currentData();
  return value.isValid() ? value.toInt() : -1;
}

void Path::updateSettings() {
  VexoSequencerPath path{0, 0, 0, 0};
  if (!tryRead([&] { path = camera()->activePath(); })) return;
  const bool nextBlocked = m_nextSet->blockSignals(true);
  const bool triggerBlocked = m_triggerSource->blockSignals(true);
  m_selector->setText(QString::number(path.path_index));
  m_nextSet->setCurrentIndex(path.next_set);
  m_triggerSource->setCurrentIndex(m_triggerSource->findData(path.trigger_source));
  m_nextSet->blockSignals(nextBlocked);
  m_triggerSource->blockSignals(triggerBlocked);
}

void Path::showPath(int nextSet, int triggerSource) {
  const QSignalBlocker blockNext(m_nextSet);
  const QSignalBlocker blockTrigger(m_triggerSource);
  m_nextSet->setCurrentIndex(nextSet);
  m_triggerSource->setCurrentIndex(m_triggerSource->findData(triggerSource));
}

void Path::markNextSet(const QString &why) {
  markOutOfRange(m_nextSet, why);
  // Unmarked, the tooltip shows the whole entry again (the column is narrow).
  if (why.isEmpty()) m_nextSet->setToolTip(m_nextSet->currentText());
}

void Path::loadValue(QSharedPointer<FeatureBuffer>) {
  // The camera holds the loaded path; the stored value is not used.
  updateSettings();
}

void Path::setCameraParameters() {
  try {
    camera()->setActivePath(m_selector->text().toInt(), nextSet(), triggerSource());
  } catch (const VexoCameraException &) {
    // The camera keeps its path; the lists keep the user's choice.
  }
}

}  // namespace Properties
