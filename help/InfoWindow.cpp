#include "help/InfoWindow.h"

#include <QLabel>

InfoWindow::InfoWindow(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void InfoWindow::FitLabels()
{
    // The layout was made for a narrower font than the one that stands in for it here, so the
    // window grows where a label would run past its edge, keeping the labels' margin.
    const int margin = 8;
    QSize needed;
    for (QLabel *label : findChildren<QLabel *>()) {
        label->adjustSize();
        needed = needed.expandedTo(
            QSize(label->x() + label->width() + margin, label->y() + label->height() + margin));
    }
    resize(size().expandedTo(needed));
}

// A dialog closes on Esc, and on Enter when it has a default button; these windows have no
// buttons and close only through the frame, so the keys skip the dialog's handling.
void InfoWindow::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}
