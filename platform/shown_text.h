// Text for standard output and standard error that came from a file or a name (a source line,
// a path, a command-line argument): on a terminal it is written the way the console shows a
// cell, so that no byte of a file can act as a control code there (an escape sequence in a
// macro source would otherwise set the clipboard, retitle the window or clear the screen).
// A stream that is not a terminal gets the bytes unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zk {

// How a stream shows text: the bytes as they are, or each byte as the console shows that
// code page 437 character, in UTF-8 or in the ASCII fallback of a locale that is not UTF-8.
enum class TextShow : std::uint8_t { kBytes, kUtf8, kAscii };

// kBytes when fd is not a terminal; on a terminal kUtf8 or kAscii as the locale's character
// set is, as the terminal console chooses.
TextShow PlatTextShowOf(int fd);

// text as show has it. Apart from kBytes, every control byte (below 0x20, and 0x7F) and every
// byte above 0x7F becomes the character the console shows for it; printable ASCII and the
// line end '\n', which ends the message's own lines, stay as they are.
std::string PlatShowText(std::string_view text, TextShow show);

// Writes text to stream as PlatTextShowOf the stream's descriptor has it. False when the
// write failed.
bool PlatWriteText(std::FILE* stream, std::string_view text);

}  // namespace zk
