#pragma once

#include "help/InfoWindow.h"

#include <memory>

namespace Ui
{
class TForm3;
}

// The About window: the program's title, its version and where to write to.
class TForm3 : public InfoWindow
{
    Q_OBJECT

public:
    explicit TForm3(QWidget *parent);
    ~TForm3() override;

private:
    std::unique_ptr<Ui::TForm3> ui;
};
