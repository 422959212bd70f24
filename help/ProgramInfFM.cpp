#include "ProgramInfFM.h"

#include "ui_ProgramInfFM.h"

TForm3::TForm3(QWidget *parent) : InfoWindow(parent), ui(std::make_unique<Ui::TForm3>())
{
    ui->setupUi(this);
    FitLabels();
}

TForm3::~TForm3() = default;
