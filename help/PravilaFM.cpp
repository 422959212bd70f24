#include "help/PravilaFM.h"

#include "ui_PravilaFM.h"

TForm2::TForm2(QWidget *parent) : InfoWindow(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    FitLabels();
}

TForm2::~TForm2() = default;
