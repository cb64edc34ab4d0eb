#pragma once

#include <QObject>
#include <QString>

// What the feed shelf hands the browser controller to open: an article's
// address and title, read through Qt properties as the host reads its own
// bookmarks.
class RSSArticleBookmark : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString urlString READ urlString CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isFolder READ isFolder CONSTANT)

public:
    RSSArticleBookmark(QString urlString, QString title, QObject* parent = nullptr)
        : QObject(parent)
        , _urlString(std::move(urlString))
        , _title(std::move(title))
    {
    }

    const QString& urlString() const { return _urlString; }
    const QString& title() const { return _title; }
    bool isFolder() const { return false; }

private:
    QString _urlString;
    QString _title;
};
