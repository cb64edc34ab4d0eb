#pragma once

#include <string_view>

// The root elements of the documents we read as feeds, by the names the
// documents write: RSS 2.0, RSS 1.0 and Atom.
inline bool isFeedRootName(std::string_view name)
{
    return name == "rss" || name == "rdf:RDF" || name == "feed";
}
