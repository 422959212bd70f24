#include "skins/NewSkinFM.h"

#include "platform/FailureReport.h"
#include "skins/TileCache.h"
#include "skins/TileFile.h"
#include "store/Settings.h"
#include "ui_NewSkinFM.h"

#include <QFileInfo>
#include <QLabel>
#include <QStyle>

TForm4::TForm4(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm4>())
{
    ui->setupUi(this);
    // A title bar without any icons: no system menu, no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ui->BitBtn1, &QPushButton::clicked, this,
            WindowCommand(this, [this] { BitBtn1Click(); }));
    connect(ui->BitBtn2, &QPushButton::clicked, this,
            WindowCommand(this, [this] { BitBtn2Click(); }));
    // The labels size themselves to their text, and the window widens when the font that stands
    // in for "MS Sans Serif" is wider than the one the layout was made for, so no text is cut.
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();
    resize(qMax(width(), childrenRect().right() + 1 + ui->Edit1->x()), height());
}

TForm4::~TForm4() = default;

QLabel *TForm4::Label2() const
{
    return ui->Label2;
}

void TForm4::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // A failed read is reported once: the report takes the activation, and coming back from it
    // reads nothing again.
    Guarded([this] {
        if (isActiveWindow()) {
            if (!LeftForOwnWindow)
                FormActivate();
            LeftForOwnWindow = false;
        } else {
            // By now the application's active window is the one that took over, if it is ours.
            LeftForOwnWindow = QApplication::activeWindow() != nullptr;
        }
    })();
}

void TForm4::FormActivate()
{
    ui->Edit1->setText(Settings().SkinFolder());
}

void TForm4::ShowError(const QString &text)
{
    ui->Label2->setText(text);
    ui->Label2->adjustSize();
    ui->Label2->show();
}

void TForm4::BitBtn1Click()
{
    reject();
}

void TForm4::BitBtn2Click()
{
    const QString path = ui->Edit1->text();
    if (path.isEmpty()) {
        ui->Label2->show(); // with the last message it showed
        return;
    }
    if (!path.endsWith(QLatin1Char('/'))) {
        ShowError(tr("Ошибка !!! Попробуйте еще раз"));
        return;
    }
    if (!QFileInfo(path).isDir()) {
        ShowError(tr("Каталог не существует"));
        return;
    }
    bool complete = true;
    for (int n = 1; n <= 16; ++n) {
        if (!QFileInfo(TileFileName(path, n)).isFile())
            complete = false;
    }
    if (!complete) {
        ShowError(tr("Один из файлов отсутствует"));
        return;
    }
    // A folder is stored only when all its pictures can be read: otherwise the first failure is
    // reported as usual, nothing is stored and the board keeps its skin. The pictures read here
    // are the ones the board then shows.
    for (int n = 1; n <= 16; ++n)
        ReadTile(TileFileName(path, n));

    // Stored while the window is open, so that a save given up leaves it open for another try.
    QString stored;
    RetryWhileInUse([&] { stored = Settings().StoreSkinFolder(path); },
                    tr("Выбор шкуры не сохранен"));
    Chosen = stored;
    reject();
}
