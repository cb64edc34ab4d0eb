#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QLineEdit;
class QModelIndex;
class TNSafariBookmarkShelf;

// What people expect of a bookmark sidebar beyond the shelf's own work: a
// search field that filters by title and address (the folders of matches
// stay, opened), and the split position and the open folders as they were
// left last time, in the host's settings (group "BookmarkShelf"). The
// display style the person chose is kept there too ("displayStyle", 1 or
// 2), but the shelf always starts with the outline: bringing the choice
// back after loading is the host's part.
class BookmarkShelfState : public QObject {
    Q_OBJECT

public:
    BookmarkShelfState(TNSafariBookmarkShelf* shelf, QWidget* mainView);

    static constexpr const char* settingsGroup = "BookmarkShelf";

    // Shows only the bookmarks whose title or address holds the text; an
    // empty text shows every bookmark again, folders open as before.
    void search(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restore();
    void saveDisplayStyle();
    void saveSplit();
    void saveOpenFolders();
    QStringList openFolderPaths() const;
    void openFolders(const QStringList& paths);
    void collectOpenFolders(const QModelIndex& parent, const QString& path, QStringList& paths) const;

    QPointer<TNSafariBookmarkShelf> _shelf;
    QPointer<QLineEdit> _searchField;
    // While restoring or searching, what changes is not the person's choice.
    bool _quiet = false;
    bool _searching = false;
    int _styleBeforeSearch = 0;
};
