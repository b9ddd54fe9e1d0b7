// The owner's side of one port, as BMIDI_Connect hands it out: sending to the port's readers
// (mode 1) or receiving what applications write (mode 2).
#pragma once

#include <cstdint>

namespace bmidi
{

class OwnerConnection
{
public:
    virtual ~OwnerConnection() = default;

    // A BMIDI result; only a mode-1 connection sends.
    virtual int send(const unsigned char* bytes, int count) = 0;

    // Messages this connection's readers lost because they fell behind (mode 1 only).
    virtual std::int64_t lostCount() const { return 0; }

    void* handle() { return this; }
    static OwnerConnection* fromHandle(void* handle) { return static_cast<OwnerConnection*>(handle); }
};

} // namespace bmidi
