#pragma once

#include <QDialog>
#include <memory>

namespace Ui
{
class TForm6;
}

// The name entry window of a new record. OK stores the text, exactly as typed, in the player's
// name; there is no way to cancel.
class TForm6 : public QDialog
{
    Q_OBJECT

public:
    TForm6(QWidget *parent, QString &playerName);
    ~TForm6() override;

    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm6> ui;
    QString &PlayerName;
};
