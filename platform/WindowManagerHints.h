#pragma once

class QWidget;

// Qt asks an X11 window manager for particular title bar boxes only when a window has a close
// box; for a window with a title bar and no boxes at all it asks for nothing, which window
// managers take as every box. For such a window this asks for the title bar and the frame alone.
// Elsewhere (Wayland, or a build without Xlib) it does nothing.
void AskForNoBoxes(QWidget &window);
