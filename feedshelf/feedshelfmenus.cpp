/*
 * Builds the context menus for an article and for a feed, and wires their entries to the
 * controller. The article entries act on whatever article is selected when they are chosen, not on
 * the item passed in, so the caller must select that item first. The feed entries carry the feed
 * or copies of its texts with them. The caller just has to pop the menu up.
 */
#include "feedshelfmenus.h"

#include "feedshelf/feedshelfsettings.h"
#include "feedshelf/rssshelfcontroller.h"
#include "feedstore/rssfeed.h"
#include "feedstore/rssitem.h"

#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QMenu>
#include <QUrl>

namespace {

QMenu* makeMenu(const char* name, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(name));
    // Closing deletes the menu, so the caller need not keep or free it; the parent deletes it
    // should the parent go first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

} // namespace

QMenu* makeArticleMenu(RSSShelfController& controller, const RSSItem& item, QWidget* parent)
{
    QMenu* menu = makeMenu("_articleMenu", parent);
    // A missing link and an empty one count alike; the three entries that need a link are then
    // shown greyed out.
    const bool hasLink = item.link() && !item.link()->empty();
    QAction* open = menu->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QObject::tr("Open"), &controller,
                                    [&controller] { controller.openSelectedArticle(false); });
    QAction* background = menu->addAction(QObject::tr("Open in Background"), &controller,
                                          [&controller] { controller.openSelectedArticle(true); });
    QAction* copy = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QObject::tr("Copy Link"),
                                    &controller, &RSSShelfController::copySelectedArticleLink);
    for (QAction* action : {open, background, copy})
        action->setEnabled(hasLink);
    menu->addSeparator();
    // The wording follows the state at the time the menu is made, and each entry sets a fixed
    // state instead of toggling.
    if (item.isRead())
        menu->addAction(QObject::tr("Mark as Unread"), &controller, [&controller] { controller.setSelectedArticleRead(false); });
    else
        menu->addAction(QObject::tr("Mark as Read"), &controller, [&controller] { controller.setSelectedArticleRead(true); });
    menu->addSeparator();
    QAction* onSelect = menu->addAction(QObject::tr("Mark Read When Selected"));
    onSelect->setCheckable(true);
    onSelect->setChecked(FeedShelfSettings::markReadOnSelect());
    // Connected after setChecked(), so that showing the stored setting does not write it back.
    QObject::connect(onSelect, &QAction::toggled, &controller, [](bool on) { FeedShelfSettings::setMarkReadOnSelect(on); });
    return menu;
}

QMenu* makeFeedMenu(RSSShelfController& controller, RSSFeed* feed, QWidget* parent)
{
    QMenu* menu = makeMenu("_feedMenu", parent);
    // No feed means the "All Unread" row. markAllAsRead() goes by the selection, so that row has
    // to be the selected one.
    if (!feed) {
        menu->addAction(QObject::tr("Mark All as Read"), &controller, &RSSShelfController::markAllAsRead);
        return menu;
    }
    // Looked up again when chosen: a refresh may have replaced the feed.
    const auto stillThere = [feed] { return feed->isDeleted() ? nullptr : feed; };
    // For a feed deleted in the meantime stillThere() gives null, and markFeedRead() then does
    // nothing.
    QAction* markRead = menu->addAction(QObject::tr("Mark All as Read"), &controller,
                                        [&controller, stillThere] { controller.markFeedRead(stillThere()); });
    markRead->setEnabled(feed->numberOfUnreadArticles() > 0);
    // Copied into the entry as text, so choosing it does not touch the feed again. This is the
    // stored address, not the shortened form that shownFeedAddress() gives for display.
    const QString address = QString::fromStdString(feed->feedURL().value_or(""));
    QAction* copy = menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QObject::tr("Copy Feed Address"),
                                    &controller, [address] { QApplication::clipboard()->setText(address); });
    copy->setEnabled(!address.isEmpty());
    const QString site = QString::fromStdString(feed->link().value_or(""));
    const QString title = QString::fromStdString(feed->title().value_or(""));
    // Site and title are captured by value for the same reason as the address.
    QAction* openSite = menu->addAction(QObject::tr("Open Site"), &controller, [&controller, site, title] {
        controller.openSite(QUrl(site), title);
    });
    openSite->setEnabled(!site.isEmpty());
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QObject::tr("Unsubscribe…"), &controller,
                    [&controller, stillThere] { controller.askToUnsubscribe(stillThere()); });
    return menu;
}
