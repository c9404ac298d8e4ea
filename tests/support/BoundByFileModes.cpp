#include "support/BoundByFileModes.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantle::test {

namespace {

// The capabilities that let root ignore file modes; all sit in the first word.
constexpr std::uint32_t bit(int capability)
{
    return std::uint32_t(1) << capability;
}
constexpr std::uint32_t ModeOverrides = bit(CAP_DAC_OVERRIDE) | bit(CAP_DAC_READ_SEARCH) | bit(CAP_FOWNER);

struct ThreadRights
{
    // pid 0 names the calling thread, not the whole process.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool readRights(ThreadRights &rights)
{
    return ::syscall(SYS_capget, &rights.header, rights.data) == 0;
}

bool writeRights(ThreadRights &rights)
{
    return ::syscall(SYS_capset, &rights.header, rights.data) == 0;
}

} // namespace

BoundByFileModes::BoundByFileModes()
{
    ThreadRights rights;
    if (!readRights(rights)) {
        ADD_FAILURE() << "could not read this thread's capabilities: " << std::strerror(errno);
        return;
    }
    const std::uint32_t held = rights.data[0].effective & ModeOverrides;
    if (held == 0)
        return;
    rights.data[0].effective &= ~held;
    if (!writeRights(rights)) {
        ADD_FAILURE() << "could not set aside the rights to ignore file modes: " << std::strerror(errno);
        return;
    }
    m_setAside = held;
}

BoundByFileModes::~BoundByFileModes()
{
    if (m_setAside == 0)
        return;
    ThreadRights rights;
    if (!readRights(rights)) {
        ADD_FAILURE() << "could not read this thread's capabilities: " << std::strerror(errno);
        return;
    }
    rights.data[0].effective |= m_setAside;
    if (!writeRights(rights))
        ADD_FAILURE() << "could not take back the rights to ignore file modes: " << std::strerror(errno);
}

} // namespace vantle::test
