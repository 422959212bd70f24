#include "platform/FailureReport.h"

#include "platform/PlatformError.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace
{

// text with only its first and last keep / 2 characters, and its line breaks as spaces.
QString Shortened(const QString &text, qsizetype keep)
{
    QString shown = text.left(keep / 2) + QStringLiteral(" … ") + text.right(keep / 2);
    return shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// text with a break allowed wherever a stretch without spaces, as a long path, would be wider
// than width, which would otherwise make the box as wide as the stretch.
QString Breakable(const QString &text, const QFontMetrics &metrics, int width)
{
    QString result;
    int run = 0; // the width of the stretch so far
    for (const QChar c : text) {
        const int advance = metrics.horizontalAdvance(c);
        if (c.isSpace()) {
            run = 0;
        } else if (run + advance > width) {
            result += QChar(0x200B); // a zero width space
            run = 0;
        }
        result += c;
        run += c.isSpace() ? 0 : advance;
    }
    return result;
}

// The width a message box wraps its text at: 500 pixels, or half the screen on a small one.
int WrapWidth(int screenWidth)
{
    return qMin(screenWidth / 2, 500);
}

// The height of text in a message box, wrapped as the box wraps it.
int TextHeight(const QString &text, const QFont &font, int screenWidth)
{
    QLabel label(text);
    label.setFont(font);
    label.setWordWrap(true);
    return label.heightForWidth(WrapWidth(screenWidth));
}

} // namespace

bool BehindModalWindow(const QWidget *window)
{
    // A window that has just closed itself stands behind nothing: a dialog's OK button closes it
    // through its own connection before the window's command runs, and another dialog may be
    // the one open then.
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window->window() && window->isVisible();
}

void ShowFailure(const QString &text, const QString &details)
{
    QString message = text;
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        message += QLatin1Char('.');
    // The caption is set here rather than as the application's display name, which Qt would
    // append to every window's title.
    QMessageBox box(QMessageBox::Critical,
                    QCoreApplication::translate("FailureReport", "Сдвигунки"), QString(),
                    QMessageBox::Ok, QApplication::activeWindow());
    // A text too long for the screen, such as a damaged path, would push the box's button off
    // it: it is shortened in the middle until it fits beside the box's title, icon and buttons,
    // and shown whole, to read and copy, in the box's details.
    const QRect area =
        (box.parentWidget() ? box.parentWidget() : &box)->screen()->availableGeometry();
    const int room = area.height() - 160;
    constexpr qsizetype Longest = 2000; // never laid out whole: a text of megabytes takes seconds
    QString shown = message.size() > Longest || message.count(QLatin1Char('\n')) > 40
                        ? Shortened(message, Longest)
                        : message;
    const QFontMetrics metrics(box.font());
    const int wrap = WrapWidth(area.width());
    shown = Breakable(shown, metrics, wrap);
    for (qsizetype keep = Longest; keep > 40 && TextHeight(shown, box.font(), area.width()) > room;
         keep /= 2)
        shown = Breakable(Shortened(message, keep), metrics, wrap);
    box.setText(shown);
    QStringList detailed;
    if (shown != message)
        detailed << message;
    if (!details.isEmpty())
        detailed << details;
    if (!detailed.isEmpty())
        box.setDetailedText(detailed.join(QStringLiteral("\n\n")));
    box.exec();
}

void ReportFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EPlatformError &e) {
        ShowFailure(e.text(), e.details());
    } catch (const std::exception &e) {
        ShowFailure(QString::fromLocal8Bit(e.what()));
    }
}

void RetryWhileInUse(const std::function<void()> &save, const QString &notSaved)
{
    for (;;) {
        try {
            save();
            return;
        } catch (const FileInUse &busy) {
            QMessageBox box(QMessageBox::Warning,
                            QCoreApplication::translate("FailureReport", "Сдвигунки"),
                            QCoreApplication::translate("FailureReport",
                                                        "Файл настроек занят другой копией игры. "
                                                        "Попробовать еще раз?"),
                            QMessageBox::Retry | QMessageBox::Cancel, QApplication::activeWindow());
            box.setDetailedText(busy.text());
            box.button(QMessageBox::Retry)
                ->setText(QCoreApplication::translate("FailureReport", "Повторить"));
            box.button(QMessageBox::Cancel)
                ->setText(QCoreApplication::translate("FailureReport", "Отказаться"));
            box.setDefaultButton(QMessageBox::Retry);
            if (box.exec() != QMessageBox::Retry)
                throw EPlatformError(notSaved);
        }
    }
}
