#include "store/F5.h"

#include "platform/FailureReport.h"
#include "store/Settings.h"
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
    // The name and count labels of each place.
    const std::pair<QLabel *, QLabel *> rows[] = {
        {ui->Label2, ui->Label3}, {ui->Label5, ui->Label6}, {ui->Label8, ui->Label9}};
    // A value that cannot be read stops the table there, with the values before it shown.
    Settings().ReadRecordTable(
        [&](int place, const QString &name) {
            showName(rows[place - 1].first, rows[place - 1].second, name);
        },
        [&](int place, qint32 count) { showCount(rows[place - 1].second, count); });
}
