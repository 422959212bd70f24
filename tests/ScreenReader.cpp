#include "tests/ScreenReader.h"

#include "game/MainForm.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>

void PressControl(QWidget *control)
{
    QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
}

bool PressMenuItem(TForm1 &form, const char *name)
{
    auto *action = form.findChild<QAction *>(name);
    for (QObject *menu : action ? action->associatedObjects() : QObjectList()) {
        QAccessibleInterface *items = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; items && qobject_cast<QMenu *>(menu) && i < items->childCount(); ++i) {
            QAccessibleInterface *item = items->child(i);
            if (item->object() == action && item->actionInterface()) {
                item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                return true;
            }
        }
    }
    return false;
}
