#pragma once

#include "help/InfoWindow.h"

#include <memory>

namespace Ui
{
class TForm2;
}

// The rules window: the aim of the game and how tiles are moved.
class TForm2 : public InfoWindow
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent);
    ~TForm2() override;

private:
    std::unique_ptr<Ui::TForm2> ui;
};
