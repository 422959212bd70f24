#include "tests/SkinFolderWindow.h"

#include "game/MainForm.h"
#include "skins/NewSkinFM.h"
#include "tests/HiveFiles.h"
#include "tests/ModalAnswers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

QByteArray StoredSkinPath()
{
    for (const QByteArray &line : ReadHive().split('\n')) {
        if (line.startsWith("\"SkinPath\"="))
            return line;
    }
    return {};
}

bool InSkinFolderWindow(TForm1 &form, const std::function<void(TForm4 &)> &steps)
{
    if (!InModalWindow<TForm4>(
            form, [&] { QTest::keyClick(form.windowHandle(), Qt::Key_F4); }, steps)) {
        qWarning("The skin folder window did not open");
        return false;
    }
    // The modal loop is over here, so a TForm4 still among the form's children was never deleted.
    if (form.findChild<TForm4 *>()) {
        qWarning("The skin folder window was not released when closed");
        return false;
    }
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) {
        qWarning("The main window did not become active again");
        return false;
    }
    // A failed check only returns from the steps' lambda; this passes the failure on to the
    // caller.
    return !QTest::currentTestFailed();
}

bool WithSkinFolderWindow(TForm1 &form, const std::function<void(TForm4 &)> &steps)
{
    return InSkinFolderWindow(form, [&](TForm4 &window) {
        // The window's activation reaches its widgets a little after the platform window's.
        QTRY_VERIFY(window.isActiveWindow() && QApplication::focusWidget());
        steps(window);
    });
}

QLineEdit *Edit1(const TForm4 &window)
{
    return window.findChild<QLineEdit *>("Edit1");
}
