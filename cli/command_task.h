#pragma once

#include "task.h"

#include <QCoreApplication>

#include <optional>

namespace kw {

/// Runs a command's task on the program's event loop until it ends, and returns its exit code. The
/// loop is the application's own: it runs only when the task waits for something.
inline int RunCommandTask(Task<int> task)
{
    std::optional<int> code;
    StartTask(std::move(task), [&code](int exitCode) {
        code = exitCode;
        QCoreApplication::exit(exitCode);
    });
    if (!code)
        QCoreApplication::exec();
    return code.value_or(1);
}

} // namespace kw
