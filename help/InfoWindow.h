#pragma once

#include <QDialog>

// What the rules and About windows share: text labels only, a sizeable frame whose close box is
// the only way out, and labels that size themselves to their text.
class InfoWindow : public QDialog
{
    Q_OBJECT

public:
    explicit InfoWindow(QWidget *parent);

protected:
    // Sizes every label to its text, and the window to hold them all; called once the layout is
    // set up.
    void FitLabels();
    void keyPressEvent(QKeyEvent *event) override;
};
