// What every API call does first: forget the previous call's failure and trace the call.
#pragma once

#include "LastError.h"
#include "Trace.h"

namespace bmidi
{

template<typename... Arguments>
void enterCall(const char* name, const Arguments&... arguments)
{
    clearLastError();
    trace::call(name, arguments...);
}

} // namespace bmidi
