// What the application-side calls hand out: a reader or a writer of one port.
#pragma once

#include "bmidilib2.h"

#include <cstdint>

struct BMIDI_AppConnection
{
    virtual ~BMIDI_AppConnection() = default;

    // A BMIDI result; only a writer writes.
    virtual int write(const unsigned char*, int) { return BMIDI_ERR_ARGUMENT; }

    // Messages a reader lost because it fell behind, as far as it has learnt.
    virtual std::int64_t lostCount() const { return 0; }
};
