/*
 * Funnels each request to open a bookmark into one check of its address, then starts the desktop
 * browser and announces the outcome by signal. Bookmarks are read through their Qt properties
 * alone, so no bookmark class is needed here. The way of opening is only a label passed on to the
 * listener; it does not change how the browser is called.
 */
#include "host/browsercontroller.h"

#include <QDesktopServices>
#include <QVariant>

#include <algorithm>

HostBrowserController::HostBrowserController(QObject* parent)
    : QObject(parent)
{
}

void HostBrowserController::openInNewTabBookmark(QObject* bookmark)
{
    open(bookmark, newTab);
}

void HostBrowserController::openInNewTabBookmarkSelect(QObject* bookmark, bool select)
{
    // The desktop browser decides for itself whether a new tab comes
    // forward; the list says what was asked.
    open(bookmark, select ? newTab : backgroundTab);
}

void HostBrowserController::openInNewWindowBookmark(QObject* bookmark)
{
    open(bookmark, newWindow);
}

void HostBrowserController::openInNewBackgroundWindowBookmark(QObject* bookmark)
{
    open(bookmark, backgroundWindow);
}

void HostBrowserController::openInTabsBookmarks(const QList<QObject*>& bookmarks)
{
    for (QObject* bookmark : bookmarks)
        openTree(bookmark);
}

void HostBrowserController::openTree(QObject* bookmark)
{
    if (!bookmark)
        return;
    if (!bookmark->property("isFolder").toBool()) {
        open(bookmark, tabs);
        return;
    }
    // Nulls must go before sorting, since the comparison reads properties from each child. The
    // sort is stable, so children with equal indexes keep their listed order.
    QList<QObject*> children = bookmark->property("children").value<QList<QObject*>>();
    children.removeAll(nullptr);
    std::stable_sort(children.begin(), children.end(), [](QObject* a, QObject* b) {
        return a->property("index").toInt() < b->property("index").toInt();
    });
    for (QObject* child : children)
        openTree(child);
}

void HostBrowserController::open(QObject* bookmark, const char* how)
{
    // A null or a folder is dropped without a signal; folders are opened only through openTree(),
    // which passes on their leaves.
    if (!bookmark || bookmark->property("isFolder").toBool())
        return;
    const QString title = bookmark->property("title").toString();
    const QString urlString = bookmark->property("urlString").toString();
    // An address with no scheme fails the scheme test, and one with a scheme but no host fails the
    // last. The text as written, not the parsed URL, goes into the refusal.
    const QUrl url(urlString, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Strict: a keyword search's "%s" is no escape, so it is turned down too.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        emit refused(tr("Not opened: “%1” is no web page address.").arg(urlString));
        return;
    }
    if (_opensBrowser)
        QDesktopServices::openUrl(url);
    // Emitted even when no browser is started, so the list stays complete with _opensBrowser off.
    emit opened(QString::fromLatin1(how), title, url);
}
