// vexocameralistmodel.cpp - reads the camera list and presents it as a table.
#include "vexocameralistmodel.h"

#include <QIcon>
#include <cstring>

#include "eventthread.h"
#include "styles.h"

namespace {

// A text field of an entry: zero-terminated inside the 112-byte entry.
QString entryText(const CameraListEntry &entry, const char *field) {
  // entryEnd is one past the entry's last byte. strnlen stops at the first zero or at entryEnd, so
  // a field with no terminator is cut at the end of the entry instead of being read past it.
  const char *entryEnd = reinterpret_cast<const char *>(&entry) + sizeof(CameraListEntry);
  return QString::fromLatin1(field, int(strnlen(field, size_t(entryEnd - field))));
}

}  // namespace

VexoCameraListModel::VexoCameraListModel(QObject *parent) : QAbstractTableModel(parent) {
  initSequencerResources();
  m_cameras = readCameraList();
  m_columnTitles << tr("Available") << tr("ID") << tr("Dev. ID") << tr("Model") << tr("Ser. No");

  // The watcher's signal comes from its own thread, so the automatic connection queues it.
  // refresh() then runs in the model's thread, which keeps m_cameras to that one thread.
  m_connectWatcher = new EventThread(VEXO_EVENT_NEW_DEVICE, this);
  connect(m_connectWatcher, &EventThread::eventSignaled, this,
          &VexoCameraListModel::onDeviceConnected);
  m_connectWatcher->start(QThread::InheritPriority);

  m_removalWatcher = new EventThread(VEXO_EVENT_REMOVAL, this);
  connect(m_removalWatcher, &EventThread::eventSignaled, this,
          &VexoCameraListModel::onDeviceRemoved);
  m_removalWatcher->start(QThread::InheritPriority);
}

VexoCameraListModel::~VexoCameraListModel() {
  if (m_connectWatcher) {
    m_connectWatcher->stop();
    m_connectWatcher->join();
  }
  if (m_removalWatcher) {
    m_removalWatcher->stop();
    m_removalWatcher->join();
  }
}

void VexoCameraListModel::refresh() {
  // A connect and a removal both lead here. The list is read again whole, and the reset makes
  // attached views drop every index they held.
  beginResetModel();
  m_cameras = readCameraList();
  endResetModel();
}

void VexoCameraListModel::onDeviceRemoved() {
  refresh();
}

void VexoCameraListModel::onDeviceConnected() {
  refresh();
}

int VexoCameraListModel::rowCount(const QModelIndex &) const {
  // One row per entry of the last read; an empty list gives zero rows.
  return m_cameras.size();
}

int VexoCameraListModel::columnCount(const QModelIndex &) const {
  return m_columnTitles.size();
}

QVariant VexoCameraListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  // A section past the last title gives an empty value through value(). Vertical headers show the
  // row number, counted from 0.
  if (orientation == Qt::Horizontal) return m_columnTitles.value(section);
  return section;
}

QVariant VexoCameraListModel::data(const QModelIndex &index, int role) const {
  // The row check catches an index that a view still holds after the list got shorter.
  if (!index.isValid() || index.row() >= m_cameras.size()) return QVariant();
  const CameraListEntry &camera = m_cameras.at(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0:
        // A nonzero in_use means the camera is taken, so the Available column reads No.
        return camera.in_use != 0 ? tr("No") : tr("Yes");
      case 1:
        return uint(camera.camera_id);
      case 2:
        return uint(camera.device_id);
      case 3:
        // Each "QX" in the model text gets a hyphen after it.
        return entryText(camera, camera.model).replace(QStringLiteral("QX"), QStringLiteral("QX-"));
      case 4:
        return entryText(camera, camera.serial);
      default:
        return QVariant();
    }
  }
  // Only the first column carries an icon, chosen by the same in_use flag as its text.
  if (role == Qt::DecorationRole && index.column() == 0) {
    return QIcon(camera.in_use != 0 ? QStringLiteral(":/images/Icons8/USB Disconnected.png")
                                    : QStringLiteral(":/images/Icons8/USB Connected.png"));
  }
  return QVariant();
}
