#include "characterreferences.h"

std::string stringByReplacingCharacterReferences(std::string_view text)
{
    return std::string(text);
}
