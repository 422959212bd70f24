#pragma once

#include <QRect>
#include <exception>

class QDialog;
class QWidget;

// The program's modal windows: where they open, and how a failure met behind one stops the
// routine that opened it.

// Moves a window about to be shown so that its frame, wanted at frame, lies inside the
// available area of its screen, as near to frame as it can; one larger than the area has its
// top-left corner, where its title and menu bar are, at the area's.
void PlaceOnScreen(QWidget &window, QRect frame);

// Runs a modal window, centred on its parent. A failure handed to RaiseFromModalWindow while the
// window was open closed it; it is raised again here, so that the routine that opened the window
// stops.
int ExecModal(QDialog &dialog);

// Closes the innermost window ExecModal runs and has ExecModal raise failure; with none open,
// reports failure. For the key hook's handlers, whose failures belong to no window.
void RaiseFromModalWindow(std::exception_ptr failure);
