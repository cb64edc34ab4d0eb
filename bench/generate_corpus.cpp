// Writes a corpus of feed documents for the benchmarks: 60 % RSS 2.0, 25 %
// Atom in its default namespace, 15 % RSS 1.0, with articles of realistic
// size. Generation G shifts every feed's window of articles by a tenth, so
// refreshing generation G+1 after G brings 10 % new articles.
//
//   generate_corpus DIR [--feeds N] [--articles N] [--generation G]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// The words go into the XML unescaped, so no entry may hold an ampersand or an angle bracket. The
// accented, Japanese and Cyrillic ones make the documents carry UTF-8 sequences of two and three
// bytes.
const char* const words[] = {
    "market", "council", "research", "weather", "river", "festival", "engine", "library", "harvest", "election",
    "museum", "railway", "season", "garden", "satellite", "theatre", "harbour", "climate", "village", "software",
    "café", "Straße", "naïve", "東京", "ニュース", "résumé", "über", "piñata", "Zürich", "смотреть",
};

// Draws one number per word from the caller's generator and leaves it advanced, so the order of
// calls decides the text. A length of 0 gives an empty string and draws nothing.
std::string sentence(std::mt19937& random, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            text += ' ';
        text += words[random() % std::size(words)];
    }
    return text;
}

// Paragraphs of escaped HTML, as feeds carry their bodies.
std::string body(std::mt19937& random)
{
    // Escaped once for the XML around it: the parser turns &amp;amp; into &amp;, which is then an
    // ampersand in the HTML. Each call takes 93 draws, 31 for each paragraph.
    std::string text;
    for (int paragraph = 0; paragraph < 3; ++paragraph)
        text += "&lt;p&gt;" + sentence(random, 31) + " &amp;amp; more.&lt;/p&gt;";
    return text;
}

// Formats a time in UTC, without strftime so that the day and month names stay English in any
// locale. 1,700,000,000 gives "Tue, 14 Nov 2023 22:13:20 +0000". The time must not be before 1970,
// or the index into days would be negative.
std::string rfc822(long long seconds)
{
    // Starts at Thursday because day 0, 1 January 1970, was one. 1,700,000,000 / 86400 is day
    // 19675, and 19675 % 7 = 5 picks "Tue".
    static const char* days[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t t = static_cast<time_t>(seconds);
    tm parts;
    gmtime_r(&t, &parts);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[(seconds / 86400) % 7], parts.tm_mday,
                  months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Formats the same instant for Atom and dc:date: 1,700,000,000 gives "2023-11-14T22:13:20Z". The
// format has only numeric fields, so the locale plays no part.
std::string iso8601(long long seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    tm parts;
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// The strings are ready to be written between tags: the writers escape nothing. Both dates stand
// for the same instant.
struct Article {
    std::string title, link, body, author, date822, dateISO;
};

// Depends on nothing but feed and index, so an article that stays in the window from one
// generation to the next comes out byte for byte the same. A reader then sees it as known, not as
// changed.
Article article(int feed, int index)
{
    std::mt19937 random(static_cast<unsigned>(feed * 100003 + index));
    // Articles of a feed are an hour apart, so a higher index is a newer article; adding the feed
    // number sets feeds apart by seconds. Feed 3, index 45 gives 1,700,000,000 + 162,000 + 3.
    const long long published = 1'700'000'000LL + index * 3600LL + feed;
    const std::string key = std::to_string(feed) + "/" + std::to_string(index);
    // A braced initializer is evaluated left to right, so the title takes its 8 draws before the
    // body takes its own. Swapping the two would change the text of every article. The key keeps
    // titles and links distinct even where the words repeat.
    return {sentence(random, 8) + " " + key, "https://feed" + std::to_string(feed) + ".example.org/articles/" + key,
            body(random), "Reporter " + std::to_string(index % 13), rfc822(published), iso8601(published)};
}

// Writes articles first to first + count - 1, newest first. The link doubles as guid, which keeps
// an article's identity stable over the generations.
void writeRSS2(std::ofstream& out, int feed, int first, int count)
{
    // The newest article is built here just for its date, which has to stand in the channel's head
    // before the loop reaches that article.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\">\n"
           "<channel>\n<title>Feed "
        << feed << " News</title>\n<link>https://feed" << feed << ".example.org/</link>\n"
        << "<description>Daily news number " << feed << "</description>\n<lastBuildDate>"
        << article(feed, first + count - 1).date822 << "</lastBuildDate>\n";
    for (int index = first + count - 1; index >= first; --index) {
        const Article a = article(feed, index);
        out << "<item>\n<title>" << a.title << "</title>\n<link>" << a.link << "</link>\n<guid>" << a.link
            << "</guid>\n<pubDate>" << a.date822 << "</pubDate>\n<dc:creator>" << a.author
            << "</dc:creator>\n<category>news</category>\n<description>" << a.body
            << "</description>\n<content:encoded><![CDATA[" << a.body << "]]></content:encoded>\n</item>\n";
    }
    out << "</channel>\n</rss>\n";
}

void writeAtom(std::ofstream& out, int feed, int first, int count)
{
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<title>Feed " << feed
        << " Journal</title>\n<link rel=\"alternate\" type=\"text/html\" href=\"https://feed" << feed
        << ".example.org/\"/>\n<id>urn:feed:" << feed << "</id>\n<updated>" << article(feed, first + count - 1).dateISO
        << "</updated>\n";
    for (int index = first + count - 1; index >= first; --index) {
        const Article a = article(feed, index);
        // A generator of its own for the summary, since the one article() used is gone when it
        // returns. It is seeded from feed and index too, so the summary also stays the same across
        // generations.
        std::mt19937 random(static_cast<unsigned>(feed * 7 + index));
        // The body goes in twice, so an entry carries about as much text as an RSS 2.0 item with
        // its description and content.
        out << "<entry>\n<title>" << a.title << "</title>\n<link rel=\"alternate\" type=\"text/html\" href=\"" << a.link
            << "\"/>\n<id>" << a.link << "</id>\n<updated>" << a.dateISO << "</updated>\n<author><name>" << a.author
            << "</name></author>\n<summary>" << sentence(random, 12) << "</summary>\n<content type=\"html\">"
            << a.body << a.body << "</content>\n</entry>\n";
    }
    out << "</feed>\n";
}

// In RSS 1.0 the items are siblings of the channel, not children, so the channel is closed before
// the loop starts. Each item is identified by rdf:about, which repeats its link.
void writeRSS1(std::ofstream& out, int feed, int first, int count)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
           "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel rdf:about=\"https://feed"
        << feed << ".example.org/\">\n<title>Feed " << feed << " Digest</title>\n<link>https://feed" << feed
        << ".example.org/</link>\n<description>Digest " << feed << "</description>\n<dc:date>"
        << article(feed, first + count - 1).dateISO << "</dc:date>\n</channel>\n";
    for (int index = first + count - 1; index >= first; --index) {
        const Article a = article(feed, index);
        out << "<item rdf:about=\"" << a.link << "\">\n<title>" << a.title << "</title>\n<link>" << a.link
            << "</link>\n<description>" << a.body << a.body << "</description>\n<dc:date>" << a.dateISO
            << "</dc:date>\n<dc:creator>" << a.author << "</dc:creator>\n</item>\n";
    }
    out << "</rdf:RDF>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: generate_corpus DIR [--feeds N] [--articles N] [--generation G]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    int feeds = 500, articles = 50, generation = 0;
    // Takes the options in pairs. A last option without a value is ignored, an unknown one is
    // skipped with its value, and a value that is no number counts as 0.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--feeds")
            feeds = value;
        else if (option == "--articles")
            articles = value;
        else if (option == "--generation")
            generation = value;
    }
    std::filesystem::create_directories(folder);
    // Multiplies before dividing, to keep the fraction as long as possible. With 50 articles
    // generation 1 starts at 5 and covers 5 to 54, of which 50 to 54 are new. With fewer than 10
    // articles generation 1 does not shift at all: 5 / 10 is 0.
    const int shift = generation * articles / 10;
    for (int feed = 0; feed < feeds; ++feed) {
        // 12 of every 20 feeds are RSS 2.0, 5 Atom, 3 RSS 1.0.
        const int kind = feed % 20;
        const char* extension = kind < 12 ? "rss" : kind < 17 ? "atom" : "rdf";
        // The name depends on the feed number alone, so a later generation written to the same
        // folder replaces each feed's file, as a server would. The default 500 feeds make 300 RSS
        // 2.0, 125 Atom and 75 RSS 1.0.
        std::ofstream out(folder / ("feed" + std::to_string(feed) + "." + extension));
        if (kind < 12)
            writeRSS2(out, feed, shift, articles);
        else if (kind < 17)
            writeAtom(out, feed, shift, articles);
        else
            writeRSS1(out, feed, shift, articles);
    }
    return 0;
}
