// vexocameradialog.cpp - the camera selection dialog.
#include "vexocameradialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include "styles.h"
#include "vexocameralistmodel.h"

// Builds the dialog's widgets by hand; the object names "buttonBox" and "tableView" matter,
// because connectSlotsByName at the end wires the on_buttonBox_* and on_tableView_* slots by those
// names, so renaming either widget silently disconnects its slot.
struct VexoCameraDialog::Form {
  QVBoxLayout *verticalLayout_2 = nullptr;
  QTableView *tableView = nullptr;
  QHBoxLayout *horizontalLayout = nullptr;
  QDialogButtonBox *buttonBox = nullptr;

  void setupUi(QDialog *dialog) {
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("VexoCameraDialog"));
    dialog->resize(452, 162);
    dialog->setStyleSheet(QString());
    // The dialog stays above other windows and shows only a title bar hint.
    dialog->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    verticalLayout_2 = new QVBoxLayout(dialog);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    tableView = new QTableView(dialog);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setMaximumSize(16777215, 16777215);
    tableView->setStyleSheet(QString());
    tableView->setEditTriggers(QAbstractItemView::DoubleClicked);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->horizontalHeader()->setHighlightSections(false);
    tableView->verticalHeader()->setVisible(false);
    verticalLayout_2->addWidget(tableView);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout_2->addLayout(horizontalLayout);
    dialog->setWindowTitle(QStringLiteral("Dialog"));
    QMetaObject::connectSlotsByName(dialog);
  }
};

// The title set here replaces the placeholder "Dialog" from setupUi.
VexoCameraDialog::VexoCameraDialog(QWidget *parent) : QDialog(parent), ui(new Form) {
  ui->setupUi(this);
  setWindowTitle(tr("Select Camera"));
}

VexoCameraDialog::~VexoCameraDialog() {
  // Only the Form struct goes here; the widgets it points to are children of the dialog and go
  // with it.
  delete ui;
  // The model is a child of the table view; deleting it here joins its
  // watchers before the view goes.
  delete m_model;
}

QTableView *VexoCameraDialog::tableView() const {
  return ui->tableView;
}

// Each call builds a fresh model so the list shows the cameras as they are now; when a start
// camera is pending and found free, it returns Accepted at once without showing the dialog, with
// m_selectedDeviceId already set.
int VexoCameraDialog::exec() {
  // The previous model (and its two watchers) is released at once rather
  // than kept until the dialog goes.
  VexoCameraListModel *previous = m_model;
  QItemSelectionModel *previousSelection = ui->tableView->selectionModel();
  m_model = new VexoCameraListModel(ui->tableView);
  ui->tableView->setModel(m_model);
  delete previousSelection;  // setModel() leaves the old one to its caller
  delete previous;
  ui->tableView->setColumnWidth(0, 75);
  ui->tableView->setColumnWidth(1, 75);
  ui->tableView->setColumnWidth(2, 75);
  ui->tableView->setColumnWidth(3, 100);
  ui->tableView->horizontalHeader()->setStretchLastSection(true);
  // Preselecting the first row lets OK work without a click; with no cameras nothing is selected
  // and OK shows the warning.
  ui->tableView->selectRow(0);
  if (takeStartCamera()) return QDialog::Accepted;
  fitToCameraList();
  return QDialog::exec();
}

namespace {
// -1: none; set by setStartCamera, cleared by the first exec() after it.
qint64 g_startCamera = -1;
// The most cameras a program opens at once; the list shows that many rows.
constexpr int kRowsShown = 8;
}  // namespace

void VexoCameraDialog::setStartCamera(qint64 deviceId) {
  g_startCamera = deviceId;
}

// One-shot: the request is cleared before the search, so a camera that is missing or taken is not
// tried again on the next exec. Example: after setStartCamera(5), a row whose column 0 reads "Yes"
// and column 2 holds 5 is selected; a row holding 5 with "No" is passed over.
bool VexoCameraDialog::takeStartCamera() {
  const qint64 wanted = g_startCamera;
  g_startCamera = -1;
  if (wanted < 0) return false;
  for (int row = 0; row < m_model->rowCount(); ++row) {
    const bool free = m_model->index(row, 0).data().toString() == VexoCameraListModel::tr("Yes");
    if (free && m_model->index(row, 2).data().toLongLong() == wanted) {
      m_selectedDeviceId = wanted;
      return true;
    }
  }
  return false;
}

void VexoCameraDialog::fitToCameraList() {
  QTableView *table = ui->tableView;
  QHeaderView *header = table->horizontalHeader();
  const int columns = m_model->columnCount();
  // The last column stretches; the others keep at least their set width.
  for (int column = 0; column < columns; ++column) {
    const int atLeast = table->columnWidth(column);
    table->resizeColumnToContents(column);
    if (table->columnWidth(column) < atLeast) table->setColumnWidth(column, atLeast);
  }
  const int frame = 2 * table->frameWidth();
  // Room for one to eight rows: no cameras still leaves one row of height, twelve cameras give
  // eight rows plus the scroll bar's width.
  const int rows = qBound(1, m_model->rowCount(), kRowsShown);
  // Beyond eight cameras the list scrolls: leave room for its scroll bar.
  const int scrollBar =
      m_model->rowCount() > kRowsShown ? table->verticalScrollBar()->sizeHint().width() : 0;
  const int width = header->length() + frame + scrollBar;
  const int height =
      header->height() + rows * table->verticalHeader()->defaultSectionSize() + frame;
  table->setMinimumSize(width, height);
  // expandedTo keeps the dialog from shrinking below its current size.
  resize(sizeHint().expandedTo(size()));
}

void VexoCameraDialog::on_buttonBox_accepted() {
  QItemSelectionModel *selection = ui->tableView->selectionModel();
  if (selection && selection->hasSelection()) {
    // selectedRows(2) yields column-2 cells only for fully selected rows; when none qualifies, the
    // device id is read from the row of the first selected cell instead.
    const QModelIndexList rows = selection->selectedRows(2);
    const QModelIndex deviceIdCell =
        rows.isEmpty() ? m_model->index(selection->selectedIndexes().first().row(), 2)
                       : rows.first();
    m_selectedDeviceId = deviceIdCell.data(Qt::DisplayRole).toInt();
    accept();
    return;
  }
  showWarningMessage(this, tr("No camera selected."), tr("Select Camera"));
}

void VexoCameraDialog::on_buttonBox_rejected() {
  reject();
}

void VexoCameraDialog::on_tableView_doubleClicked(const QModelIndex &index) {
  const QModelIndex available = index.sibling(index.row(), 0);
  // Column 0 reading "No" marks a camera in use, which a double click cannot pick.
  if (available.data(Qt::DisplayRole).toString() == tr("No")) {
    showWarningMessage(this, tr("No camera selected."), tr("Camera is already in use."));
    return;
  }
  // A double click on a free camera accepts directly, without going through OK.
  m_selectedDeviceId = index.sibling(index.row(), 2).data(Qt::DisplayRole).toInt();
  accept();
}
