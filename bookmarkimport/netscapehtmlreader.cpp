#include "bookmarkimport/netscapehtmlreader.h"

#include "bookmarkimport/bookmarkicon.h"
#include "bookmarkimport/textencoding.h"
#include "sharedconstants/tnsharedconstants.h"
#include "utility/characterreferences.h"
#include "utility/htmltokenizer.h"
#include "utility/utf8.h"

#include <optional>

namespace bookmarkimport {

namespace {

// Tags that begin an entry of their own: when an export leaves a tag
// open, its text ends at the next of these.
bool beginsEntry(const std::string& name)
{
    return name == "a" || name == "h3" || name == "dl" || name == "dt" || name == "dd" || name == "hr";
}

QString attribute(const HtmlToken& tag, std::string_view name)
{
    const std::optional<std::string> value = htmlAttribute(tag.text, name);
    return value ? QString::fromStdString(*value) : QString();
}

// The character set the file's <META> declares, lower case; empty when it
// declares none before its first list.
std::string declaredCharset(std::string_view bytes)
{
    HtmlTokenizer tokens(bytes);
    for (HtmlToken token = tokens.next(); token.kind != HtmlToken::Kind::End; token = tokens.next()) {
        if (token.kind != HtmlToken::Kind::StartTag)
            continue;
        if (token.name == "dl" || token.name == "dt")
            break;
        if (token.name != "meta")
            continue;
        std::string charset = htmlAttribute(token.text, "charset").value_or(std::string());
        if (charset.empty()) {
            const std::string content = QString::fromStdString(htmlAttribute(token.text, "content").value_or(""))
                                            .toLower()
                                            .toStdString();
            const size_t at = content.find("charset=");
            if (at != std::string::npos)
                charset = content.substr(at + 8);
        }
        QString name = QString::fromStdString(charset).trimmed().toLower();
        name = name.left(name.indexOf(QLatin1Char(';'))).remove(QLatin1Char('"')).remove(QLatin1Char('\''));
        if (!name.isEmpty())
            return name.toStdString();
    }
    return std::string();
}

// The file's text as UTF-8, by its byte order mark, else the character set
// it declares, else UTF-8 when it is that, else Windows-1252 as browsers
// read it. A set not known here is told, and the bytes read as UTF-8.
std::string_view textOf(const QByteArray& bytes, std::string& converted, const QString& path, QStringList& messages)
{
    const std::string_view raw(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (raw.starts_with("\xEF\xBB\xBF"))
        return raw.substr(3);
    std::string charset;
    if (raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF")) {
        charset = "utf-16";
    } else {
        charset = declaredCharset(raw);
        // Read by an ASCII reader, the declaration cannot mean UTF-16; Latin-1
        // and ASCII files are Windows-1252 ones, as browsers read them.
        if (charset.starts_with("utf-16") || charset == "utf8")
            charset = "utf-8";
        else if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "ascii")
            charset = "windows-1252";
        if (charset.empty())
            charset = utf8::isValid(raw) ? "utf-8" : "windows-1252";
    }
    if (charset == "utf-8")
        return raw;
    std::optional<std::string> text = convertToUtf8(raw, charset);
    if (!text) {
        messages.append(
            QStringLiteral("The bookmarks file “%1” is written in “%2”, a character set not known here: it is read as "
                           "UTF-8.")
                .arg(path, QString::fromStdString(charset)));
        return raw;
    }
    converted = std::move(*text);
    return converted;
}

// Builds the tree as the tags come. Folders are only ever added as the
// last child of the innermost open one, so pointers to the open ones stay
// good while they are open.
class TreeBuilder {
public:
    explicit TreeBuilder(BookmarkNode& root)
        : _root(root)
    {
        _open.push_back({&root, 0});
    }

    bool leftOut() const { return _leftOut; }
    // Opening against closing tags of the three that hold entries, as
    // written (nothing is closed for the file).
    QString unclosedTags() const
    {
        QStringList open;
        for (const Count& count : _counts) {
            if (count.opened > count.closed)
                open.append(QStringLiteral("%1 <%2>").arg(QString::number(count.opened - count.closed),
                                                          QString::fromLatin1(count.name).toUpper()));
        }
        return open.join(QStringLiteral(", "));
    }

    void take(const HtmlToken& token)
    {
        switch (token.kind) {
        case HtmlToken::Kind::Text:
            if (_titled)
                _title.append(token.text);
            break;
        case HtmlToken::Kind::StartTag:
            count(token.name, &Count::opened);
            if (beginsEntry(token.name))
                endTitle();
            if (token.name == "dl")
                enterList();
            else if (token.name == "h3")
                addFolder(token);
            else if (token.name == "a")
                addBookmark(token);
            break;
        case HtmlToken::Kind::EndTag:
            count(token.name, &Count::closed);
            if (beginsEntry(token.name))
                endTitle();
            if (token.name == "dl")
                leaveList();
            break;
        case HtmlToken::Kind::End:
            endTitle();
            break;
        }
    }

private:
    static constexpr qsizetype noHeading = -1;
    static constexpr qsizetype headingLeftOut = -2;

    struct Count {
        const char* name;
        qsizetype opened = 0;
        qsizetype closed = 0;
    };

    void count(const std::string& name, qsizetype Count::*which)
    {
        for (Count& count : _counts) {
            if (name == count.name)
                ++(count.*which);
        }
    }

    // Each list opens the folder its heading named, or goes on with the
    // folder it stands in.
    void enterList()
    {
        Open list = _open.back();
        if (_heading == headingLeftOut) {
            list.folder = nullptr;
        } else if (_heading >= 0 && list.folder) {
            list.folder = &list.folder->children[static_cast<size_t>(_heading)];
            ++list.depth;
        }
        _heading = noHeading;
        _open.push_back(list);
    }

    void leaveList()
    {
        if (_open.size() > 1) {
            _open.pop_back();
            _heading = noHeading;
        }
    }

    void addFolder(const HtmlToken& tag)
    {
        BookmarkNode* parent = _open.back().folder;
        if (!parent || _open.back().depth >= maximumDepth) {
            _leftOut = true;
            _heading = headingLeftOut;
            return;
        }
        const QString* type = &TNBookmarkTypeFolder;
        if (parent == &_root && !_hasBar &&
            attribute(tag, "personal_toolbar_folder").compare(u"true", Qt::CaseInsensitive) == 0) {
            type = &TNBookmarkTypeBookmarkBar;
            _hasBar = true;
        }
        parent->children.push_back(folderNode(*type, QString()));
        _heading = static_cast<qsizetype>(parent->children.size()) - 1;
        beginTitle(*parent);
    }

    void addBookmark(const HtmlToken& tag)
    {
        _heading = noHeading;
        BookmarkNode* parent = _open.back().folder;
        if (!parent || _open.back().depth >= maximumDepth) {
            _leftOut = true;
            return;
        }
        parent->children.push_back(
            bookmarkNode(QString(), attribute(tag, "href"), iconFromDataUrl(attribute(tag, "icon"))));
        beginTitle(*parent);
    }

    // The entry just added takes the text up to its end, or to the next
    // entry's beginning.
    void beginTitle(BookmarkNode& parent)
    {
        _titled = &parent;
        _title.clear();
    }

    void endTitle()
    {
        if (!_titled)
            return;
        _titled->children.back().title =
            QString::fromStdString(stringByReplacingCharacterReferences(_title)).simplified();
        _titled = nullptr;
    }

    // A list and the folder it fills (none when left out), with the
    // folder's depth below the root: a list without a heading opens none.
    struct Open {
        BookmarkNode* folder;
        int depth;
    };

    BookmarkNode& _root;
    std::vector<Open> _open;
    qsizetype _heading = noHeading;
    bool _hasBar = false;
    bool _leftOut = false;
    // The folder whose last child's title is being read, if any.
    BookmarkNode* _titled = nullptr;
    std::string _title;
    Count _counts[3] = {{"dl"}, {"h3"}, {"a"}};
};

} // namespace

ImportResult readNetscapeHtml(const QByteArray& bytes, const QString& path)
{
    ImportResult result;
    result.root = folderNode(TNBookmarkTypeRoot, QString());
    if (bytes.isEmpty()) {
        result.messages.append(QStringLiteral("The bookmarks file “%1” is empty.").arg(path));
        return result;
    }
    std::string converted;
    HtmlTokenizer tokens(textOf(bytes, converted, path, result.messages));
    TreeBuilder builder(result.root);
    HtmlToken token;
    do {
        token = tokens.next();
        builder.take(token);
    } while (token.kind != HtmlToken::Kind::End);

    const QString unclosed = builder.unclosedTags();
    if (!unclosed.isEmpty()) {
        result.messages.append(QStringLiteral("The bookmarks file “%1” leaves %2 unclosed; it may be cut off. %3")
                                   .arg(path, unclosed,
                                        result.root.children.empty()
                                            ? QStringLiteral("No bookmarks could be read.")
                                            : QStringLiteral("The bookmarks that could be read are imported.")));
    }
    if (builder.leftOut()) {
        result.messages.append(QStringLiteral("Bookmarks of “%1” nested deeper than %2 levels are left out.")
                                   .arg(path, QString::number(maximumDepth)));
    }
    return result;
}

} // namespace bookmarkimport
