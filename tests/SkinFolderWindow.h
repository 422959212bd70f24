#pragma once

#include <QByteArray>
#include <functional>

class QLineEdit;
class TForm1;
class TForm4;

// The skin folder window (F4), driven as the player drives it.

// Opens the skin folder window with F4, as the player does, and runs steps in it. The window is
// closed afterwards if the steps left it open, so that a failed check cannot leave the test
// waiting. False when the window did not open, was not released or the main window did not
// become active again, or when a check in the steps failed.
[[nodiscard]] bool InSkinFolderWindow(TForm1 &form, const std::function<void(TForm4 &)> &steps);
// The same, once the window is active and the focus is in it.
[[nodiscard]] bool WithSkinFolderWindow(TForm1 &form, const std::function<void(TForm4 &)> &steps);
// The window's folder field.
QLineEdit *Edit1(const TForm4 &window);
// The stored skin path, as a line of the settings file.
QByteArray StoredSkinPath();
