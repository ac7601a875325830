// aboutbox.cpp - builds the About box form and its rich-text contents.
#include "aboutbox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "styles.h"

// The version text that the constructor inserts as the page's %1, converted with
// QString::fromLatin1.
const char AboutBox::kVersion[] = "1.0.2.8";

// Holds pointers to the dialog's layouts and widgets; setupUi creates every widget with the dialog
// as parent, so Qt deletes them with the dialog.
struct AboutBox::Form {
  QVBoxLayout *verticalLayout = nullptr;
  QHBoxLayout *horizontalLayout_2 = nullptr;
  QLabel *label = nullptr;
  QTextBrowser *textBrowser = nullptr;
  QWidget *widget = nullptr;
  QHBoxLayout *horizontalLayout = nullptr;
  QPushButton *pushButton = nullptr;

  // Keeps an object name the caller already gave and fixes 385 by 212 as both the starting and the
  // minimum size.
  void setupUi(QDialog *box) {
    if (box->objectName().isEmpty()) box->setObjectName(QStringLiteral("AboutBox"));
    box->resize(385, 212);
    box->setMinimumSize(385, 212);
    verticalLayout = new QVBoxLayout(box);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    // Zero spacing and margins let the picture and text reach the edges; only the button row below
    // gets a top margin, of 9 pixels.
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    label = new QLabel(box);
    label->setObjectName(QStringLiteral("label"));
    // The picture comes from the compiled-in resources, so initSequencerResources must have run
    // first, as the constructor ensures.
    label->setPixmap(QPixmap(QStringLiteral(":/images/Icons8/Workflow.png")));
    label->setScaledContents(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(false);
    horizontalLayout_2->addWidget(label);
    textBrowser = new QTextBrowser(box);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    textBrowser->setAutoFillBackground(true);
    textBrowser->setFrameShape(QFrame::NoFrame);
    textBrowser->setOpenExternalLinks(true);
    horizontalLayout_2->addWidget(textBrowser);
    verticalLayout->addLayout(horizontalLayout_2);

    widget = new QWidget(box);
    widget->setObjectName(QStringLiteral("widget"));
    // The selector matches only the object named "widget", so the border line is not passed on to
    // the Close button.
    widget->setStyleSheet(QStringLiteral("#widget{border-top: 1px solid #CCCCCC;}"));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 9, 0, -1);
    // The expanding spacer pushes Close to the right, and the fixed 9-pixel spacer after it keeps
    // it off the edge.
    horizontalLayout->addItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton = new QPushButton(widget);
    // connectSlotsByName pairs this name with on_pushButton_clicked; renaming the button
    // disconnects Close.
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setText(QObject::tr("Close"));
    horizontalLayout->addWidget(pushButton);
    horizontalLayout->addItem(new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    verticalLayout->addWidget(widget);

    box->setWindowTitle(QStringLiteral("Aboutbox"));
    // Must run after every child has its object name, or the name-based connection is not made.
    QMetaObject::connectSlotsByName(box);
  }
};

AboutBox::AboutBox(QWidget *parent) : QDialog(parent), ui(new Form) {
  // Registers the resources before setupUi loads the picture; std::call_once makes repeated
  // dialogs harmless.
  initSequencerResources();
  ui->setupUi(this);
  // The whole page goes through tr before arg, so a translation must keep the %1 placeholder.
  const QString page =
      tr("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
         "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
         "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
         "p, li { white-space: pre-wrap; }\n"
         "</style></head><body style=\" font-family:'MS Shell Dlg 2'; font-size:8.25pt; "
         "font-weight:400; font-style:normal;\">\n"
         "<p style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
         "-qt-block-indent:0; text-indent:0px;\">Vexo Sequencer Application Version %1</p>\n"
         "<p style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
         "-qt-block-indent:0; text-indent:0px;\">Norvane</p>\n"
         "<p style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
         "-qt-block-indent:0; text-indent:0px;\">Homepage: "
         "<a href=\"https://www.norvane.example\">https://www.norvane.example</a></p>\n"
         "<p style=\" margin-top:12px; margin-bottom:12px; margin-left:0px; margin-right:0px; "
         "-qt-block-indent:0; text-indent:0px;\">Application Icons by "
         "https://www.norvane.example/icons</p></body></html>")
          .arg(QString::fromLatin1(kVersion));
  ui->textBrowser->setHtml(page);
  ui->textBrowser->setOpenLinks(true);
  ui->textBrowser->setOpenExternalLinks(true);
  setWindowTitle(tr("About Vexo Sequencer"));
}

// Deletes only the Form struct; its widgets belong to the dialog.
AboutBox::~AboutBox() {
  delete ui;
}

void AboutBox::on_pushButton_clicked() {
  // Closing hides the dialog; nothing here sets it to delete itself on close.
  close();
}
