#pragma once

#include "task.h"

#include <QEventLoop>

#include <optional>
#include <type_traits>

/// Runs the calling thread's events until task ends, and returns its result: a test (or a benchmark)
/// that checks an outcome waits for it here.
template <typename T>
T RunTask(kw::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        kw::StartTask(std::move(task), [&] {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
    } else {
        std::optional<T> result;
        kw::StartTask(std::move(task), [&](T value) {
            result = std::move(value);
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        return std::move(*result);
    }
}
