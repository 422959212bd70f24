#pragma once

#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
namespace Ui
{
class TForm4;
}

// The skin folder window: the player types the path of a skin folder; a complete one is stored as
// the skin folder and handed back to the opener, which shows the board in it at once.
class TForm4 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm4(QWidget *parent);
    ~TForm4() override;

    // The error label, red, hidden by the opener before the window is shown.
    QLabel *Label2() const;

    void BitBtn1Click(); // "Отмена"
    void BitBtn2Click(); // "OK"

    // The folder stored by OK, as read back after the write; none when the window closed without.
    const std::optional<QString> &ChosenFolder() const { return Chosen; }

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
    std::optional<QString> Chosen;
};
