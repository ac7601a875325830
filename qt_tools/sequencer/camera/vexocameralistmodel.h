// vexocameralistmodel.h - the table of connected cameras shown by the camera
// dialog; re-read whenever a camera device is connected or removed.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include "cameralist.h"

class EventThread;

class VexoCameraListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Reads the list and starts the two device watchers (events 130 and 129).
  explicit VexoCameraListModel(QObject *parent = nullptr);
  // Stops and joins both watchers before they are deleted.
  ~VexoCameraListModel() override;

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

 public slots:
  // Re-reads the list inside a model reset (the view's selection is lost).
  void refresh();

 private slots:
  void onDeviceRemoved();
  void onDeviceConnected();

 private:
  QStringList m_columnTitles;
  QVector<CameraListEntry> m_cameras;  // GUI thread only
  EventThread *m_connectWatcher = nullptr;
  EventThread *m_removalWatcher = nullptr;
};
