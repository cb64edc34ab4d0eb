/*
 * Maps an element's name to what the sanitiser does with it, through a constant table searched by
 * bisection. Each row pairs the name with a Role, which picks the branch taken in the sanitiser's
 * writer, and with the tag to write, which may differ from the name: article becomes div and del
 * becomes s. The search relies on the table's order, which is checked at compile time.
 */
#pragma once

// Inside the platform layer only: what the sanitiser makes of each element.

#include <algorithm>
#include <array>
#include <string_view>

namespace platform::htmlrules {

// What becomes of an element.
enum class Role {
    Unwrap, // its content stays, the tag goes
    // Elements nested inside go too, whatever their own role: the writer counts open dropped
    // elements and writes nothing until the count is back at zero.
    Drop, // goes with all it holds
    // Only a block takes over an align attribute; dir is taken over for Inline as well.
    Block, // kept, a block
    Inline, // kept, inline
    // Written as a blank once the limit on line breaks is used up.
    LineBreak,
    Rule,
    Image,
    // Kept only when href resolves to a web or mailto address; otherwise the link's text stays
    // without a tag.
    Link,
    // Becomes quotation marks around the content, so its row needs no tag.
    Quote,
    Table,
    TablePart, // thead, tbody, tfoot, caption
    // Without a kept table around it, a row becomes a line break and a cell a blank, so the text
    // stays apart.
    Row,
    Cell,
};

struct ElementRule {
    std::string_view name;
    Role role;
    // The element written in its place, when it is kept.
    std::string_view tag;
};

// Sorted by name. The rich text view knows every tag written here;
// anything not named is unwrapped.
inline constexpr std::array elementRules = std::to_array<ElementRule>({
    {"a", Role::Link, "a"},
    {"address", Role::Block, "p"},
    {"applet", Role::Drop, {}},
    {"area", Role::Drop, {}},
    {"article", Role::Block, "div"},
    {"aside", Role::Block, "div"},
    {"audio", Role::Drop, {}},
    {"b", Role::Inline, "b"},
    {"base", Role::Drop, {}},
    {"big", Role::Inline, "big"},
    {"blockquote", Role::Block, "blockquote"},
    {"br", Role::LineBreak, "br"},
    {"button", Role::Drop, {}},
    {"canvas", Role::Drop, {}},
    {"caption", Role::TablePart, "caption"},
    {"center", Role::Block, "center"},
    {"cite", Role::Inline, "cite"},
    {"code", Role::Inline, "code"},
    {"dd", Role::Block, "dd"},
    {"del", Role::Inline, "s"},
    {"details", Role::Block, "div"},
    {"dfn", Role::Inline, "dfn"},
    {"dialog", Role::Drop, {}},
    {"div", Role::Block, "div"},
    {"dl", Role::Block, "dl"},
    {"dt", Role::Block, "dt"},
    {"em", Role::Inline, "em"},
    {"embed", Role::Drop, {}},
    {"figcaption", Role::Block, "div"},
    {"figure", Role::Block, "div"},
    {"footer", Role::Block, "div"},
    {"frame", Role::Drop, {}},
    {"frameset", Role::Drop, {}},
    {"h1", Role::Block, "h1"},
    {"h2", Role::Block, "h2"},
    {"h3", Role::Block, "h3"},
    {"h4", Role::Block, "h4"},
    {"h5", Role::Block, "h5"},
    {"h6", Role::Block, "h6"},
    {"head", Role::Drop, {}},
    {"header", Role::Block, "div"},
    {"hr", Role::Rule, "hr"},
    {"i", Role::Inline, "i"},
    {"iframe", Role::Drop, {}},
    {"img", Role::Image, "img"},
    {"input", Role::Drop, {}},
    {"ins", Role::Inline, "u"},
    {"kbd", Role::Inline, "kbd"},
    {"li", Role::Block, "li"},
    {"link", Role::Drop, {}},
    {"main", Role::Block, "div"},
    {"map", Role::Drop, {}},
    {"mark", Role::Inline, "b"},
    {"meta", Role::Drop, {}},
    {"nav", Role::Block, "div"},
    {"noembed", Role::Drop, {}},
    {"noframes", Role::Drop, {}},
    {"object", Role::Drop, {}},
    {"ol", Role::Block, "ol"},
    {"optgroup", Role::Drop, {}},
    {"option", Role::Drop, {}},
    {"p", Role::Block, "p"},
    {"param", Role::Drop, {}},
    {"pre", Role::Block, "pre"},
    {"q", Role::Quote, {}},
    {"s", Role::Inline, "s"},
    {"samp", Role::Inline, "samp"},
    {"script", Role::Drop, {}},
    {"section", Role::Block, "div"},
    {"select", Role::Drop, {}},
    {"small", Role::Inline, "small"},
    {"source", Role::Drop, {}},
    {"strike", Role::Inline, "s"},
    {"strong", Role::Inline, "strong"},
    {"style", Role::Drop, {}},
    {"sub", Role::Inline, "sub"},
    {"summary", Role::Block, "div"},
    {"sup", Role::Inline, "sup"},
    {"svg", Role::Drop, {}},
    {"table", Role::Table, "table"},
    {"tbody", Role::TablePart, "tbody"},
    {"td", Role::Cell, "td"},
    {"template", Role::Drop, {}},
    {"textarea", Role::Drop, {}},
    {"tfoot", Role::TablePart, "tfoot"},
    {"th", Role::Cell, "th"},
    {"thead", Role::TablePart, "thead"},
    {"title", Role::Drop, {}},
    {"tr", Role::Row, "tr"},
    {"track", Role::Drop, {}},
    {"tt", Role::Inline, "tt"},
    {"u", Role::Inline, "u"},
    {"ul", Role::Block, "ul"},
    {"var", Role::Inline, "var"},
    {"video", Role::Drop, {}},
    {"xmp", Role::Drop, {}},
});

// A row out of order could be missed by the search. Digits sort before letters, so h6 stands
// before head. Equal names would pass this check, but only the first would ever be found.
static_assert(std::is_sorted(elementRules.begin(), elementRules.end(),
                             [](const ElementRule& a, const ElementRule& b) { return a.name < b.name; }));

// The comparison is case-sensitive, so the name must come in lower case, as libxml2's HTML parser
// gives it.
inline ElementRule ruleFor(std::string_view name)
{
    const auto found = std::lower_bound(elementRules.begin(), elementRules.end(), name,
                                        [](const ElementRule& rule, std::string_view key) { return rule.name < key; });
    // lower_bound gives the first row not less than the name, which need not be a match: span
    // lands on strike and is therefore unwrapped.
    if (found != elementRules.end() && found->name == name)
        return *found;
    // This name still points at the caller's characters, so the result must not outlive them.
    return {name, Role::Unwrap, {}};
}

} // namespace platform::htmlrules
