// show and open: one article, by the id that articles lists.
#include "tools/articlelookup.h"
#include "tools/articletext.h"
#include "tools/command.h"
#include "tools/commands.h"
#include "tools/feedaddress.h"
#include "tools/storesession.h"
#include "tools/texttable.h"

#include "feedstore/displaytitle.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"
#include "feedstore/unreadcount.h"
#include "platform/system/errorpresentation.h"

#include <QProcess>
#include <QStandardPaths>

#include <iostream>

namespace rssctl {

namespace {

// The one article the only operand names, or nothing once the reason has
// been presented.
RSSItem* namedArticle(const Invocation& invocation, int& status)
{
    // Callers use status only when they get no article. The operand is checked before the store is
    // opened, so a mistyped command ends as a usage error without touching it; the size test comes
    // first because front() needs an element.
    status = Success;
    if (invocation.operands.size() != 1 || !isArticleID(invocation.operands.front())) {
        status = invocation.usageError();
        return nullptr;
    }
    ManagedObjectContext* context = openStore();
    RSSItem* article = context ? articleWithID(*context, invocation.operands.front()) : nullptr;
    if (!article)
        status = Failure;
    return article;
}

} // namespace

// Only reads: showing an article neither marks it read nor saves the store, unlike runOpen.
int runShow(const Invocation& invocation)
{
    int status = Success;
    const RSSItem* article = namedArticle(invocation, status);
    if (!article)
        return status;
    const RSSFeed* feed = article->channel();
    // A title wins over the address; this text also remains when the feed has neither.
    std::string feedName = "(no feed)";
    if (feed && feed->title())
        feedName = *feed->title();
    else if (feed && feed->feedURL())
        feedName = addressForDisplay(*feed->feedURL());
    const std::string title = displayTitle(*article);
    std::cout << "Title: " << displayText(title.empty() ? "(untitled)" : title) << "\n"
              << "Feed:  " << displayText(feedName) << "\n";
    if (article->date())
        std::cout << "Date:  " << localDateText(article->date()) << "\n";
    if (article->link())
        std::cout << "Link:  " << displayText(*article->link()) << "\n";
    if (article->content() && !article->content()->empty()) {
        // Markup can be present and still yield no text, for example when it holds only empty
        // tags, so the separating blank line waits until the text is known.
        const std::string text = articleText(*article->content(), textWidth());
        if (!text.empty())
            std::cout << "\n" << text;
    }
    return Success;
}

// The article is marked read only once the program has been started; an earlier failure returns
// with the stored state unchanged. The link is passed as one argument, without a shell, so
// characters such as & in it need no quoting.
int runOpen(const Invocation& invocation)
{
    int status = Success;
    RSSItem* article = namedArticle(invocation, status);
    if (!article)
        return status;
    const std::string& id = invocation.operands.front();
    // Anything else (file:, javascript:, a program's own scheme) is no page
    // of the web to hand to whatever xdg-open picks.
    if (!article->link() || !isFeedAddress(*article->link())) {
        platform::presentError({"article " + id + " has no http or https link" +
                                (article->link() ? ": " + displayText(addressForDisplay(*article->link())) : std::string())});
        return Failure;
    }
    // Looked up in PATH first, so that a missing program gets its own message instead of a general
    // failure to start.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty()) {
        platform::presentError({"cannot find xdg-open to open " + addressForDisplay(*article->link())});
        return Failure;
    }
    // Not waited for: xdg-open may run the browser itself until it closes.
    if (!QProcess::startDetached(program, {QString::fromStdString(*article->link())})) {
        platform::presentError({"cannot start " + program.toStdString()});
        return Failure;
    }
    article->setIsRead(true);
    if (RSSFeed* feed = article->channel())
        updateNumberOfUnreadArticles(*feed);
    // A failed save gives Failure even though the link has already been handed over.
    return saveStore() ? Success : Failure;
}

} // namespace rssctl
