/*
 * Membership is a linear scan of a short vector, and text is searched by decoding it character by
 * character up to the first member.
 */
#include "characterset.h"

#include "utf8.h"

#include <algorithm>

CharacterSet::CharacterSet(std::initializer_list<char32_t> members)
    : _members(members)
{
}

bool CharacterSet::characterIsMember(char32_t c) const
{
    return std::find(_members.begin(), _members.end(), c) != _members.end();
}

bool CharacterSet::intersects(std::string_view text) const
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A malformed byte is tested as utf8::replacementCharacter.
        if (characterIsMember(utf8::decodeNext(text, pos)))
            return true;
    }
    return false;
}

const CharacterSet& newLineCharacterSet()
{
    static const CharacterSet set{U'\n', U'\r', U'\u0085', U'\u2028', U'\u2029'};
    return set;
}
