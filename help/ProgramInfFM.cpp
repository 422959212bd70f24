#include "help/ProgramInfFM.h"

#include "ui_ProgramInfFM.h"

TForm3::TForm3(QWidget *parent) : InfoWindow(parent), ui(std::make_unique<Ui::TForm3>())
{
    ui->setupUi(this);
    // The layout leaves the number to the build, which has it from the project's version.
    ui->Label5->setText(ui->Label5->text().arg(QStringLiteral(SDVIGUNKI_VERSION)));
    FitLabels();
}

TForm3::~TForm3() = default;
