#pragma once

#include "platform/xml/xmldocument.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of the first node that the path selects, or nothing; an empty
// element yields the empty string, which is a result.
inline std::optional<std::string> firstStringValue(const platform::XMLNode& node, std::string_view path)
{
    const std::vector<platform::XMLNode> nodes = node.nodesForXPath(path);
    if (nodes.empty())
        return std::nullopt;
    return nodes.front().stringValue();
}

// The href of the first link element whose rel is absent or exactly
// "alternate" and whose href is not empty, whatever its type: where Atom
// documents name their page.
inline std::optional<std::string> firstAlternateHref(const std::vector<platform::XMLNode>& links)
{
    for (const platform::XMLNode& candidate : links) {
        const auto rel = candidate.attributeForName("rel");
        if (rel && rel->stringValue() != "alternate")
            continue;
        const auto href = candidate.attributeForName("href");
        if (href && !href->stringValue().empty())
            return href->stringValue();
    }
    return std::nullopt;
}

// A chain asks a parser's lookups in turn and ends at the first that yields,
// even when what it yields is empty.
template <typename Parser>
std::optional<std::string> firstOf(const Parser& parser,
                                   std::initializer_list<std::optional<std::string> (Parser::*)() const> chain)
{
    for (const auto lookup : chain) {
        if (auto value = (parser.*lookup)())
            return value;
    }
    return std::nullopt;
}
