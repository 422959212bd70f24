#pragma once

#include "platform/CommandHold.h"

#include <QString>
#include <concepts>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

// The one failure report: every failure that ends a handler of ours (EPlatformError, or any
// std::exception) is shown in one message box and the program goes on.

// Shows a failure: critical icon, the program's title "Сдвигунки" as caption, the failure's
// text with "." added when its last character sorts after ".", and its details, if any, in the
// box's details.
void ShowFailure(const QString &text, const QString &details = QString());

// Shows the text of failure, which is an EPlatformError or another std::exception.
void ReportFailure(std::exception_ptr failure);

// What Guarded makes: Run, run so that a failure that ends it goes to Report.
template <typename Handler> struct GuardedHandler {
    Handler Run;
    void (*Report)(std::exception_ptr);

    // Constrained, so that Qt's connect can tell how many of a signal's arguments it takes.
    template <typename... Args>
    requires std::invocable<const Handler &, Args...>
    void operator()(Args &&...args) const
    {
        if (CommandHold::Held())
            return;
        try {
            Run(std::forward<Args>(args)...);
        } catch (const std::exception &) {
            Report(std::current_exception());
        }
    }
};

// Qt's GUI and widget libraries are built without exceptions: a failure thrown through their
// code skips its clean-up, so none may leave a function that Qt calls. Every slot, lambda, timer
// and event handler of ours runs through this guard: Guarded(handler) is a callable that runs
// handler with the arguments it is given and hands a failure that ends it to report, by default the
// message box. While a save waits (CommandHold), it runs nothing.
template <typename Handler>
GuardedHandler<Handler> Guarded(Handler handler, void (*report)(std::exception_ptr) = ReportFailure)
{
    return {std::move(handler), report};
}

// Whether window, shown, is behind a modal window: one is open and window is not it.
bool BehindModalWindow(const QWidget *window);

// What WindowCommand makes: Run, unless Window is behind a modal window.
template <typename Handler> struct WindowCommandHandler {
    const QWidget *Window;
    Handler Run;

    template <typename... Args>
    requires std::invocable<const Handler &, Args...>
    void operator()(Args &&...args) const
    {
        if (!BehindModalWindow(Window))
            Run(std::forward<Args>(args)...);
    }
};

// A command of a control of window (a menu item, a button, a cell): runs through Guarded, and
// not at all while a modal window stands over window. Qt keeps the mouse, the keys and the
// shortcuts from a window behind a modal one, but a screen reader's press reaches its controls
// all the same, and a command run there would change what the modal window is about.
template <typename Handler> auto WindowCommand(const QWidget *window, Handler handler)
{
    return Guarded(WindowCommandHandler<Handler>{window, std::move(handler)});
}

// Runs save; while it fails because another copy of the game holds the file for the moment
// (FileInUse), asks the player whether to try again, the default, or give up. Giving up fails
// with notSaved, which tells what was not saved, so that nothing the player entered is dropped
// without a word.
void RetryWhileInUse(const std::function<void()> &save, const QString &notSaved);
