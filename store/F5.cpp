#include "F5.h"

#include "FailureReport.h"
#include "Registry.h"
#include "Settings.h"
#include "ui_F5.h"

#include <QRegularExpression>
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
        Guarded([this] { FormActivate(); })();
    }
}

void TForm5::FormActivate()
{
    // A name keeps to its row, on one line and clear of its count; one cut short shows in full
    // as a tooltip.
    const auto showName = [](QLabel *name, QLabel *count, const QString &text) {
        QString line = text;
        line.replace(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")),
                     QStringLiteral(" "));
        const int room = count->x() - name->x() - 8;
        name->setText(name->fontMetrics().elidedText(line, Qt::ElideRight, room));
        name->setToolTip(name->text() == text ? QString() : text);
        name->adjustSize();
    };
    // A count is shown in full: the window widens to hold it.
    const auto showCount = [this](QLabel *count, qint32 value) {
        count->setText(QString::number(value));
        count->adjustSize();
        resize(size().expandedTo(QSize(count->x() + count->width() + 8, height())));
    };
    TRegistry Reg;
    Reg.OpenKey(SettingsKey, true);
    showName(ui->Label2, ui->Label3, Reg.ReadString(QStringLiteral("Pos1Name")));
    showCount(ui->Label3, Reg.ReadInteger(QStringLiteral("Pos1Xod")));
    showName(ui->Label5, ui->Label6, Reg.ReadString(QStringLiteral("Pos2Name")));
    showCount(ui->Label6, Reg.ReadInteger(QStringLiteral("Pos2Xod")));
    showName(ui->Label8, ui->Label9, Reg.ReadString(QStringLiteral("Pos3Name")));
    showCount(ui->Label9, Reg.ReadInteger(QStringLiteral("Pos3Xod")));
    Reg.CloseKey();
}
