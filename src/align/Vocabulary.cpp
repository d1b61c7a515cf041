#include "align/Vocabulary.h"

namespace cvt::tunewright::align
{

int tokenIdFor (char c) noexcept
{
    // Ids 5..31 of the model's character vocabulary, in id order.
    static constexpr char symbolsFromId5[] = "ETAONIHSRDLUMWCFGYPBVK'XJQZ";

    if (c >= 'a' && c <= 'z')
        c = static_cast<char> (c - 'a' + 'A');

    if (! ((c >= 'A' && c <= 'Z') || c == '\''))
        return -1;

    for (int i = 0; symbolsFromId5[i] != 0; ++i)
        if (symbolsFromId5[i] == c)
            return 5 + i;

    return -1;
}

} // namespace cvt::tunewright::align
