#pragma once

#include <cstdint>

namespace vantle::test {

// While one lives, the thread that made it is bound by file modes as any
// user is: the capabilities that let root read, write and remove files
// whatever their modes are set aside, and taken back when it goes, so a test
// of a permission failure fails the same way as root. Capabilities belong to
// a thread: make it and let it go on the thread that does the file work. A
// thread started meanwhile keeps the narrower set.
class BoundByFileModes
{
public:
    BoundByFileModes();
    ~BoundByFileModes();
    BoundByFileModes(const BoundByFileModes &) = delete;
    BoundByFileModes &operator=(const BoundByFileModes &) = delete;

private:
    std::uint32_t m_setAside = 0;
};

} // namespace vantle::test
