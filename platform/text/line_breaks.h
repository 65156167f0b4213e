// Line breaks as the host's boxes and widgets want them: the programs break
// lines with "\r\n" or a lone "\r" (the installer's "||"), the host with "\n".
#pragma once

#include <string>

namespace platform {

// `text` with every "\r\n" and every lone "\r" turned into one "\n".
std::string lfLineBreaks(const std::string& text);

}  // namespace platform
