// dialoghabits.h - small habits every dialog of the editor shares: Return
// in a field applies the value and leaves the dialog open; combo boxes are
// as wide as their longest entry; long work shows a wait cursor.
#pragma once

class QComboBox;
class QDialog;
class QWidget;

// No push button of `dialog` becomes the default button, so Return (or
// Enter) in a spin box only applies the typed value; the dialog closes
// through its buttons, Escape or the window's close box.
void keepReturnInsideDialog(QDialog *dialog);

// Every combo box below `root` takes the width of its longest entry, also
// after its entries change.
void fitComboBoxesToContents(QWidget *root);

// For a combo box that must stay narrow (the editors of a set box): its
// list opens as wide as the longest entry, and the chosen entry's full text
// is its tool tip.
void showFullEntries(QComboBox *combo);

// A wait cursor for the lifetime of the object, for work that keeps the GUI
// thread busy (opening a slow camera, loading a long sequence).
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor &) = delete;
  BusyCursor &operator=(const BusyCursor &) = delete;
};
