// vexoeventthread.cpp - stop handling shared by the camera event watchers.
#include "vexoeventthread.h"

VexoEventThread::VexoEventThread(int cameraHandle, int event)
    : m_cameraHandle(cameraHandle), m_event(event) {}
