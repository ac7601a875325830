// gain.cpp - the gain editor: a header row, then the master row when the
// camera has a master gain and the colour rows when it has colour gains;
// only those gains are written.
#include "gain.h"

#include <QLabel>
#include <QSpinBox>

#include "vexocamera.h"

namespace Properties {

Gain::Gain(QSharedPointer<VexoCamera> camera, QObject *focusFilter, QWidget *parent)
    : SequencerProperty(camera, focusFilter, parent),
      m_master(new QSpinBox(this)),
      m_red(new QSpinBox(this)),
      m_green(new QSpinBox(this)),
      m_blue(new QSpinBox(this)) {
  tryRead([&] { m_hasMaster = camera->isMasterGainSupported(); });
  tryRead([&] { m_hasColour = camera->isColorGainSupported(); });
  addRow(headerLabel(name()), new QWidget);
  if (m_hasMaster) addRow(subLabel(tr("Master")), m_master);
  if (m_hasColour) {
    addRow(subLabel(tr("Red")), m_red);
    addRow(subLabel(tr("Green")), m_green);
    addRow(subLabel(tr("Blue")), m_blue);
  }
  for (QSpinBox *box : {m_master, m_red, m_green, m_blue}) styleEditorWidget(box);
  updateSettings();
  tryRead([&] { m_master->setValue(camera->masterGain()); });
  tryRead([&] { m_red->setValue(camera->redGain()); });
  tryRead([&] { m_green->setValue(camera->greenGain()); });
  tryRead([&] { m_blue->setValue(camera->blueGain()); });
  for (QSpinBox *box : {m_master, m_red, m_green, m_blue})
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &Gain::setCameraParameters);
}

QString Gain::name() const {
  static const QString text = QStringLiteral("Gain");
  return text;
}

void Gain::updateSettings() {
  for (QSpinBox *box : {m_master, m_red, m_green, m_blue}) {
    box->setMinimum(0);
    box->setMaximum(100);
    box->setSingleStep(1);
  }
}

void Gain::loadValue(QSharedPointer<FeatureBuffer> value) {
  updateSettings();
  QSpinBox *boxes[] = {m_master, m_red, m_green, m_blue};
  for (size_t i = 0; i < 4; ++i) {
    int gain = 0;
    if (readInt32(value, 4 * i, &gain)) boxes[i]->setValue(gain);
  }
}

void Gain::setCameraParameters() {
  try {
    // A gain the camera does not have is passed as "leave unchanged": a
    // camera refuses the whole write when it is given a value for one.
    const auto shown = [](bool present, const QSpinBox *box) {
      return present ? box->value() : VEXO_GAIN_IGNORE;
    };
    camera()->setGain(shown(m_hasMaster, m_master), shown(m_hasColour, m_red),
                      shown(m_hasColour, m_green), shown(m_hasColour, m_blue));
  } catch (const VexoCameraException &) {
    // The camera keeps its gains; the boxes keep the user's values.
  }
}

}  // namespace Properties
