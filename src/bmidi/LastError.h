// Why the last call on this thread failed, in words a user can act on (naming the file or folder
// at fault). Each API call starts with an empty text.
#pragma once

#include <string>

namespace bmidi
{

void clearLastError();
void setLastError(const std::string& text);
const char* lastError();

} // namespace bmidi
