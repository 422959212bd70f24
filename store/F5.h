#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class TForm5;
}

// The record table window: the three places, best first, read from the settings store each time
// the window opens.
class TForm5 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm5(QWidget *parent);
    ~TForm5() override;

    void FormActivate();

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::TForm5> ui;
    bool Activated = false;
};
