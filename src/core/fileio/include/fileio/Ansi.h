#pragma once

#include <string>
#include <string_view>

namespace ostravel {

// Program text is UTF-8; text that goes into a file is one byte per
// character in the Windows-1252 code page. Characters that code page cannot
// hold become '?'. Malformed UTF-8 bytes are passed through unchanged.
std::string Utf8ToWindows1252(std::string_view utf8);

// The characters of utf8 that Windows-1252 has no byte for, each once, in
// the order they first occur (as UTF-8, separated by ", "); empty when every
// character fits. Malformed bytes, which pass through unchanged, are not
// among them.
std::string CharactersOutsideWindows1252(std::string_view utf8);

// The reverse, for showing bytes read from a file.
std::string Windows1252ToUtf8(std::string_view bytes);

}  // namespace ostravel
