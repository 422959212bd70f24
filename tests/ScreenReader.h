#pragma once

// Presses as a screen reader makes them: through a control's accessible action, which no modal
// window or key filter stands in the way of.

class QWidget;
class TForm1;

// Presses control (a cell, a button) through its press action.
void PressControl(QWidget *control);
// Presses the menu item of the main window's action named name; false when the menus hold no
// such item.
[[nodiscard]] bool PressMenuItem(TForm1 &form, const char *name);
