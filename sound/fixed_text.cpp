#include "fixed_text.h"

#include <cstring>

namespace {

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

void CopyTextCut(std::string_view text, char* dest, size_t size)
{
    if (!dest || size == 0)
        return;
    size_t length = text.size();
    if (length > size - 1) {
        length = size - 1;
        // text[length] is the first byte left out; if it continues a
        // character, that character's leading bytes go too.
        while (length > 0 && IsContinuationByte(text[length]))
            --length;
    }
    std::memcpy(dest, text.data(), length);
    dest[length] = '\0';
}
