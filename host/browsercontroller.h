#pragma once

#include "shelf/tnhost.h"

#include <QObject>
#include <QString>
#include <QUrl>

// Opens the bookmarks the shelves ask for in the person's default browser
// and tells the window what it opened and how it was asked to. Only http
// and https pages open; anything else (scripts and saved searches too: the
// host runs no scripts) is turned down with a word to the window.
class HostBrowserController : public QObject, public TNBrowserController {
    Q_OBJECT

public:
    // How a page was asked to open, as the window lists it.
    static constexpr const char* newTab = "new tab";
    static constexpr const char* backgroundTab = "background tab";
    static constexpr const char* newWindow = "new window";
    static constexpr const char* backgroundWindow = "background window";
    static constexpr const char* tabs = "tabs";

    explicit HostBrowserController(QObject* parent = nullptr);

    // Off: pages are listed but no browser starts (tests, screenshots).
    void setOpensBrowser(bool opens) { _opensBrowser = opens; }
    bool opensBrowser() const { return _opensBrowser; }

    void openInNewTabBookmark(QObject* bookmark) override;
    // Not selected: a background tab.
    void openInNewTabBookmarkSelect(QObject* bookmark, bool select) override;
    void openInNewWindowBookmark(QObject* bookmark) override;
    void openInNewBackgroundWindowBookmark(QObject* bookmark) override;
    // Folders open every bookmark inside them, in their order.
    void openInTabsBookmarks(const QList<QObject*>& bookmarks) override;

signals:
    void opened(const QString& how, const QString& title, const QUrl& url);
    void refused(const QString& message);

private:
    void open(QObject* bookmark, const char* how);
    void openTree(QObject* bookmark);

    bool _opensBrowser = true;
};
