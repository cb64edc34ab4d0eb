#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

// A bookmark as a host hands it to a shelf: nothing but properties.
class TestBookmark : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(bool isFolder MEMBER isFolder)
    Q_PROPERTY(QString urlString MEMBER urlString)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QIcon icon READ iconValue WRITE setIcon)
    Q_PROPERTY(QList<QObject*> children MEMBER children)
    Q_PROPERTY(int index MEMBER index)

public:
    // A child of `parent` (owned by it) at `index`; children are kept in the
    // order made, which need not be the order of their indexes.
    TestBookmark(QString bookmarkTitle, int at, TestBookmark* parent = nullptr)
        : QObject(parent)
        , title(std::move(bookmarkTitle))
        , index(at)
    {
        if (parent)
            parent->children.append(this);
    }

    TestBookmark* folder(const QString& type)
    {
        isFolder = true;
        this->type = type;
        return this;
    }
    TestBookmark* page(const QString& type, const QString& url)
    {
        this->type = type;
        urlString = url;
        return this;
    }

    QIcon iconValue() const { return icon; }
    void setIcon(const QIcon& image) { icon = image; }

    QString type;
    bool isFolder = false;
    QString urlString;
    QString title;
    QIcon icon;
    QList<QObject*> children;
    int index;
};
