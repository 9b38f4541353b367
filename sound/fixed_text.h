#pragma once

// Copying UTF-8 text into the fixed-size, NUL-ended fields of the sound
// layer's records (device names, error texts).
// Pure: any thread.

#include <cstddef>
#include <string_view>

// Writes `text` NUL-ended into `dest`, using at most `size` bytes with the
// NUL. A text that does not fit is cut before the first character that would
// not fit whole, so no UTF-8 sequence is ever split. Nothing is written when
// `size` is 0.
void CopyTextCut(std::string_view text, char* dest, size_t size);
