#pragma once

#include <atomic>
#include <memory>

// A cancellation flag the caller of a generation holds and the generation
// reads between pieces. Copies share one flag; a default token is never
// cancelled unless cancel() is called on it or a copy.
class EdgeCancelToken
{
public:
    EdgeCancelToken()
        : m_flag(std::make_shared<std::atomic_bool>(false))
    {
    }
    // Shares a flag its owner sets from elsewhere (the console's stop).
    explicit EdgeCancelToken(std::shared_ptr<std::atomic_bool> flag)
        : m_flag(std::move(flag))
    {
    }
    void cancel() const { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};
