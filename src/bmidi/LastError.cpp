#include "LastError.h"

#include <cstdio>

namespace bmidi
{
namespace
{

// Fixed storage: a failure never allocates on the caller's behalf after the fact, and the text
// stays valid until the thread's next call.
thread_local char text[512] = {};

} // namespace

void clearLastError()
{
    text[0] = '\0';
}

void setLastError(const std::string& reason)
{
    std::snprintf(text, sizeof text, "%s", reason.c_str());
}

const char* lastError()
{
    return text;
}

} // namespace bmidi
