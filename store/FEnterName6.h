#pragma once

#include <QDialog>
#include <memory>
#include <optional>

namespace Ui
{
class TForm6;
}

// The name entry window of a new record. OK takes the text, exactly as typed, as the player's
// name, which the opener reads once the window has closed; there is no way to cancel.
class TForm6 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm6(QWidget *parent);
    ~TForm6() override;

    void BitBtn1Click(); // "OK"

    // The name confirmed with OK; none when the window closed otherwise.
    const std::optional<QString> &EnteredName() const { return Name; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm6> ui;
    std::optional<QString> Name;
};
