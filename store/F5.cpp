#include "F5.h"

#include "Registry.h"
#include "Settings.h"
#include "ui_F5.h"

#include <QStyle>

TForm5::TForm5(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm5>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    for (QLabel *label : {ui->Label1, ui->Label4, ui->Label7})
        label->adjustSize();
}

TForm5::~TForm5() = default;

// The table is read once per opening, when the window first becomes active.
void TForm5::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Activated) {
        Activated = true;
        FormActivate();
    }
}

void TForm5::FormActivate()
{
    const auto show = [](QLabel *label, const QString &text) {
        label->setText(text);
        label->adjustSize();
    };
    TRegistry Reg;
    Reg.OpenKey(SettingsKey, true);
    show(ui->Label2, Reg.ReadString(QStringLiteral("Pos1Name")));
    show(ui->Label3, QString::number(Reg.ReadInteger(QStringLiteral("Pos1Xod"))));
    show(ui->Label5, Reg.ReadString(QStringLiteral("Pos2Name")));
    show(ui->Label6, QString::number(Reg.ReadInteger(QStringLiteral("Pos2Xod"))));
    show(ui->Label8, Reg.ReadString(QStringLiteral("Pos3Name")));
    show(ui->Label9, QString::number(Reg.ReadInteger(QStringLiteral("Pos3Xod"))));
    Reg.CloseKey();
}
