// cameralist.cpp - reads the camera library's list of connected cameras.
#include "cameralist.h"

#include <QtGlobal>
#include <vector>

QVector<CameraListEntry> readCameraList() {
  QVector<CameraListEntry> cameras;
  int32_t count = 0;
  const int result = cl_get_number_of_cameras(&count);
  if (result != 0 || count <= 0) return cameras;
  std::vector<char> record(VEXO_CAMERA_LIST_SIZE(count));
  auto *list = reinterpret_cast<CameraList *>(record.data());
  list->count = count;
  cl_get_camera_list(list);
  // Never read past the record, whatever count the library wrote back.
  const int filled = qBound(0, list->count, count);
  for (int i = 0; i < filled; ++i) cameras.append(list->entries[i]);
  return cameras;
}
