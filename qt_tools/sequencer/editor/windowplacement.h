// windowplacement.h - the main window's first start and its standard
// shortcuts.
#pragma once

#include <QRect>
#include <QSize>

class QDockWidget;
class QMainWindow;

// The size of a first start on a screen whose available area is `available`:
// room for the properties, three set boxes side by side and the camera
// image, within the screen.
QSize firstStartSize(const QRect &available);

// Without stored geometry: sizes the window by firstStartSize on its screen,
// centres it there and gives the two docks their share, so that three set
// boxes and the camera image show side by side.
void placeForFirstStart(QMainWindow *window, QDockWidget *properties, QDockWidget *cameraImage);

// The usual keys for the File commands: New Ctrl+N, Load Ctrl+O, Save Ctrl+S,
// Exit Ctrl+Q; and keys for the tool bar's commands: Start Sequencer F5, Live
// F6, Trigger F7, Add Set Ctrl+Shift+A, Delete Set Ctrl+Shift+D, Change
// Camera Ctrl+Shift+C (found by object name).
void applyStandardShortcuts(QMainWindow *window);
