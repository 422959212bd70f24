#pragma once

#include <QDialog>
#include <memory>

class QLabel;
namespace Ui
{
class TForm4;
}

// The skin folder window: the player types the path of a skin folder; a complete one becomes the
// stored and current skin and the board is shown in it at once.
class TForm4 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm4(QWidget *parent);
    ~TForm4() override;

    // The error label, red, hidden by the opener before the window is shown.
    QLabel *Label2() const;

    void BitBtn1Click();
    void BitBtn2Click();

signals:
    // A complete folder was stored; skinPath is the stored path as read back. The board is to be
    // shown in it at once.
    void SkinChosen(const QString &skinPath);

protected:
    void changeEvent(QEvent *event) override;

private:
    void FormActivate();
    // Shows the error label with the text.
    void ShowError(const QString &text);

    std::unique_ptr<Ui::TForm4> ui;
    // Set when another window of the program took the activation, such as a failure report; the
    // stored path is read again only when the player comes back from elsewhere.
    bool LeftForOwnWindow = false;
};
