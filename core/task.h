#pragma once

#include <QObject>
#include <QTimer>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kw {

/// Work that waits for events without holding its thread: a coroutine that starts when it is awaited
/// (or handed to StartTask) and resumes whoever awaited it when it ends. Whatever it waits for (a
/// reply, a pause) resumes it from the thread's own event loop; nothing spins a loop of its own.
/// Destroying a Task that has not ended destroys its frame: every awaiter it was suspended in lets go
/// of what it had registered.
/// GCC 12 miscompiles a co_await inside the condition of an if, or inside a && or ?: (the awaited
/// frame is entered with a broken resume point): await into a local first, then test the local.
template <typename T = void>
class Task;

namespace detail {

struct TaskPromiseBase
{
    std::coroutine_handle<> continuation;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter
    {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> done) noexcept
        {
            const std::coroutine_handle<> next = done.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    // Nothing in the program throws across a wait; an exception that does is a fault, not an outcome.
    void unhandled_exception() noexcept { std::terminate(); }
};

template <typename Promise>
class TaskHandle
{
public:
    TaskHandle() = default;
    explicit TaskHandle(std::coroutine_handle<Promise> handle) : m_handle(handle) {}
    TaskHandle(TaskHandle &&other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    TaskHandle &operator=(TaskHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    TaskHandle(const TaskHandle &) = delete;
    TaskHandle &operator=(const TaskHandle &) = delete;
    ~TaskHandle() { reset(); }

    bool done() const { return m_handle && m_handle.done(); }
    std::coroutine_handle<Promise> get() const { return m_handle; }

private:
    void reset()
    {
        if (m_handle)
            m_handle.destroy();
        m_handle = {};
    }
    std::coroutine_handle<Promise> m_handle;
};

} // namespace detail

template <typename T>
class [[nodiscard]] Task
{
public:
    struct promise_type : detail::TaskPromiseBase
    {
        std::optional<T> value;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        void return_value(T result) { value = std::move(result); }
    };

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_handle.get().promise().continuation = awaiting;
        return m_handle.get();
    }
    T await_resume() { return std::move(*m_handle.get().promise().value); }
    bool done() const { return m_handle.done(); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    detail::TaskHandle<promise_type> m_handle;
};

template <>
class [[nodiscard]] Task<void>
{
public:
    struct promise_type : detail::TaskPromiseBase
    {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        void return_void() {}
    };

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept
    {
        m_handle.get().promise().continuation = awaiting;
        return m_handle.get();
    }
    void await_resume() {}
    bool done() const { return m_handle.done(); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) : m_handle(handle) {}
    detail::TaskHandle<promise_type> m_handle;
};

namespace detail {

/// The frame of a started task: it runs at once and frees itself when it ends.
struct Detached
{
    struct promise_type
    {
        Detached get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
};

template <typename T, typename Done>
Detached RunDetached(Task<T> task, Done done)
{
    if constexpr (std::is_void_v<T>) {
        co_await task;
        done();
    } else {
        done(co_await task);
    }
}

} // namespace detail

/// Starts task at once; done gets its result when it ends (on the thread that resumed it last: the
/// one whose events it waited for). Runs until the task ends; a task is made so that it always does,
/// by an answer, a time-out or the line's failure.
template <typename T, typename Done>
void StartTask(Task<T> task, Done done)
{
    detail::RunDetached(std::move(task), std::move(done));
}

/// Suspends the awaiting task for ms milliseconds (a precise timer of the thread's event loop).
class Pause
{
public:
    explicit Pause(int ms) : m_ms(ms) {}
    bool await_ready() const noexcept { return m_ms <= 0; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        // The timer belongs to this awaiter, which lives in the suspended frame: a frame destroyed
        // before the time is up takes its timer with it.
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [awaiting] { awaiting.resume(); });
        m_timer->start(m_ms);
    }
    void await_resume() noexcept
    {
        // Resumed from inside the timer's own signal: the timer goes once that signal is over.
        if (m_timer)
            m_timer.release()->deleteLater();
    }

private:
    int m_ms;
    std::unique_ptr<QTimer> m_timer;
};

/// A pause that may be ended early: one task at a time waits in it (wait()), until the time is up or
/// someone calls ring(). Made on the thread whose event loop runs its timer.
class Alarm
{
public:
    Alarm()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ring(); });
    }
    Alarm(const Alarm &) = delete;
    Alarm &operator=(const Alarm &) = delete;

    class Awaiter
    {
    public:
        Awaiter(Alarm &alarm, int ms) : m_alarm(alarm), m_ms(ms) {}
        Awaiter(const Awaiter &) = delete;
        Awaiter &operator=(const Awaiter &) = delete;
        ~Awaiter()
        {
            if (m_handle && m_alarm.m_waiter == m_handle) {
                m_alarm.m_waiter = {};
                m_alarm.m_timer.stop();
            }
        }
        bool await_ready() const noexcept { return m_ms <= 0; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_handle = handle;
            m_alarm.m_waiter = handle;
            m_alarm.m_timer.start(m_ms);
        }
        void await_resume() noexcept { m_handle = {}; }

    private:
        Alarm &m_alarm;
        int m_ms;
        std::coroutine_handle<> m_handle;
    };

    Awaiter wait(int ms) { return Awaiter(*this, ms); }
    /// Ends the wait that runs now, if one does.
    void ring()
    {
        if (!m_waiter)
            return;
        m_timer.stop();
        std::exchange(m_waiter, {}).resume();
    }

private:
    QTimer m_timer;
    std::coroutine_handle<> m_waiter;
};

} // namespace kw
