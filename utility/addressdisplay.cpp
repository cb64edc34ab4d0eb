/*
 * Narrows the text down to the authority, the last '@' in it and the first ':' before that, and
 * returns it unchanged as soon as one is missing.
 */
#include "addressdisplay.h"

#include <algorithm>

std::string addressForDisplay(std::string_view address)
{
    std::string shown(address);
    const std::size_t schemeEnd = shown.find("://");
    if (schemeEnd == std::string::npos)
        return shown;
    const std::size_t authorityStart = schemeEnd + 3;
    const std::size_t authorityEnd = std::min(shown.find_first_of("/?#", authorityStart), shown.size());
    if (authorityEnd == authorityStart)
        return shown;
    const std::size_t at = shown.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart)
        return shown;
    // A colon after the '@' belongs to the port.
    const std::size_t colon = shown.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return shown;
    return shown.replace(colon + 1, at - colon - 1, "***");
}
