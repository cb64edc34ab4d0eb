// Writes an XBEL bookmarks file of N bookmarks for shelfhost and its
// benchmarks: a bookmarks bar and a bookmarks menu at the top, the rest in
// folders nested up to four deep, ten entries to a folder. One bookmark in
// fifty is a script and one in fifty a keyword search, as in a person's file.
//
//   generate_bookmarks N [FILE]      (standard output without FILE)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr int perFolder = 10;
constexpr int maximumDepth = 4;

class Writer {
public:
    Writer(std::ostream& out, long count)
        : _out(out)
        , _left(count)
    {
    }

    void write()
    {
        _out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML\"\n"
                "                      \"http://pyxml.sourceforge.net/topics/dtds/xbel.dtd\">\n"
                "<xbel version=\"1.0\">\n  <title>Bookmarks</title>\n";
        folder(1, " toolbar=\"yes\"", "Bookmarks Bar", perFolder);
        folder(1, " menu=\"yes\"", "Bookmarks Menu", perFolder);
        while (_left > 0)
            folder(1, "", "Folder " + std::to_string(++_folders), -1);
        _out << "</xbel>\n";
    }

private:
    // A folder of at most `bookmarks` bookmarks (any number when negative)
    // and, above the deepest level, subfolders.
    void folder(int depth, const char* marks, const std::string& title, int bookmarks)
    {
        const std::string indent(2 * depth, ' ');
        _out << indent << "<folder" << marks << ">\n" << indent << "  <title>" << title << "</title>\n";
        const int count = bookmarks < 0 ? perFolder : bookmarks;
        for (int i = 0; i < count && _left > 0; ++i)
            bookmark(indent + "  ");
        if (bookmarks < 0 && depth < maximumDepth) {
            for (int i = 0; i < 3 && _left > 0; ++i)
                folder(depth + 1, "", "Folder " + std::to_string(++_folders), -1);
        }
        _out << indent << "</folder>\n";
    }

    void bookmark(const std::string& indent)
    {
        const long n = ++_written;
        --_left;
        std::string href;
        if (n % 50 == 7)
            href = "javascript:void(document.title=&apos;" + std::to_string(n) + "&apos;)";
        else if (n % 50 == 31)
            href = "https://search.example.org/find?site=" + std::to_string(n) + "&amp;q=%s";
        else
            href = "https://site" + std::to_string(n % 997) + ".example.org/articles/" + std::to_string(n) + "?ref=b";
        _out << indent << "<bookmark href=\"" << href << "\">\n"
             << indent << "  <title>Bookmark " << n << " &amp; its page</title>\n"
             << indent << "  <desc>Kept on day " << (n % 28 + 1) << ".</desc>\n"
             << indent << "</bookmark>\n";
    }

    std::ostream& _out;
    long _left;
    long _written = 0;
    long _folders = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: generate_bookmarks N [FILE]\n");
        return 2;
    }
    char* end = nullptr;
    const long count = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || count < 0) {
        std::fprintf(stderr, "generate_bookmarks: %s is no number of bookmarks\n", argv[1]);
        return 2;
    }
    if (argc == 2) {
        Writer(std::cout, count).write();
        return std::cout.good() ? 0 : 1;
    }
    std::ofstream file(argv[2]);
    Writer(file, count).write();
    file.close();
    if (!file) {
        std::fprintf(stderr, "generate_bookmarks: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
