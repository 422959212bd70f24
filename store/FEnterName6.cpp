#include "store/FEnterName6.h"

#include "platform/FailureReport.h"
#include "ui_FEnterName6.h"

#include <QKeyEvent>
#include <QStyle>

TForm6::TForm6(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm6>())
{
    ui->setupUi(this);
    // A title bar without the system menu and without buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // The layout closes the window on OK as well; the name is taken before the window's loop ends.
    connect(ui->BitBtn1, &QPushButton::clicked, this,
            WindowCommand(this, [this] { BitBtn1Click(); }));
}

TForm6::~TForm6() = default;

void TForm6::BitBtn1Click()
{
    Name = ui->Edit1->text();
}

// Esc does not close this window: a record is always named.
void TForm6::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
