#pragma once

#include <QString>
#include <concepts>
#include <exception>
#include <utility>

// The one failure report: every failure that ends a handler of ours (EPlatformError, or any
// std::exception) is shown in one message box and the program goes on.

// Shows a failure: critical icon, the program's title "Сдвигунки" as caption, the failure's
// text with "." added when its last character sorts after ".".
void ShowFailure(const QString &text);

// Shows the text of failure, which is an EPlatformError or another std::exception.
void ReportFailure(std::exception_ptr failure);

// Qt's widgets are built without the tables that unwind through their code, so no failure may
// leave a function that Qt calls. Every slot, lambda, timer and event handler of ours runs
// through this guard: Guarded(handler) is a callable that runs handler with the arguments it is
// given and hands a failure that ends it to report, by default the message box.
template <typename Handler>
auto Guarded(Handler handler, void (*report)(std::exception_ptr) = ReportFailure)
{
    // Constrained, so that Qt's connect can tell how many of a signal's arguments it takes.
    return [ handler = std::move(handler), report ]<typename... Args>(
        Args && ...args) requires std::invocable<const Handler &, Args...>
    {
        try {
            handler(std::forward<Args>(args)...);
        } catch (const std::exception &) {
            report(std::current_exception());
        }
    };
}
