#include "tests/ModalAnswers.h"

#include "game/MainForm.h"
#include "skins/CreateSkin.h"
#include "tests/HiveFiles.h"
#include "tests/TestFiles.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

BusyAnswers::BusyAnswers(const QString &button, HeldLock &other)
{
    Poll.setInterval(5);
    QObject::connect(&Poll, &QTimer::timeout, [this, button, &other] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->icon() != QMessageBox::Warning)
            return;
        // Recorded before an answer is sought, so a question without the wanted button is kept
        // too.
        Questions << box->text();
        for (QAbstractButton *answer : box->buttons()) {
            if (answer->text() == button) {
                // The lock goes before the click, so whatever the accepting answer sets off finds
                // it free.
                if (box->buttonRole(answer) == QMessageBox::AcceptRole)
                    other.Release();
                answer->click();
                return;
            }
        }
        // With no matching button the box is still closed, or the blocked caller would wait
        // forever.
        box->reject();
    });
    Poll.start();
}

QString WhileOpen(const std::function<void()> &open, const std::function<void(QDialog &)> &inside)
{
    QWidget *before = QApplication::activeModalWidget();
    QString opened;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A dialog that was already open is not taken for the one that open brings up.
        if (!dialog || dialog == before)
            return;
        // Stopped first, because the wait below runs the event loop and would let this handler
        // start again on the same dialog.
        poll.stop();
        opened = QString::fromLatin1(dialog->metaObject()->className());
        if (QTest::qWaitForWindowActive(dialog) && inside)
            inside(*dialog);
        dialog->close();
    });
    poll.start(5);
    open();
    // Still empty when no new dialog was seen.
    return opened;
}

QPushButton *Button(const QWidget &window, const char *name)
{
    return window.findChild<QPushButton *>(name);
}

TCreatSkin *OpenCreationWindow(TForm1 &form)
{
    // Earlier creation windows may still be children of the form; comparing with this list finds
    // the new one.
    const QList<TCreatSkin *> before = form.findChildren<TCreatSkin *>();
    form.findChild<QAction *>("N12")->trigger();
    for (TCreatSkin *window : form.findChildren<TCreatSkin *>()) {
        if (!before.contains(window))
            return window;
    }
    return nullptr;
}

bool ChooseFile(TCreatSkin *window, const QString &fileName)
{
    auto *dialog = window ? window->findChild<QFileDialog *>("OpenPictureDialog1") : nullptr;
    if (!dialog)
        return SetUpFailed(QStringLiteral("no picture dialog"));
    bool answered = false;
    // Queued before the click, because the click does not return while the dialog is open.
    QTimer::singleShot(0, dialog, [&] {
        answered = dialog->isVisible();
        if (fileName.isEmpty()) {
            dialog->reject();
        } else {
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(fileName);
            // Called by name because accept is protected in QFileDialog.
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    QTest::mouseClick(Button(*window, "BtnLoadPicture"), Qt::LeftButton);
    return answered || SetUpFailed(QStringLiteral("the picture dialog never showed"));
}
