#pragma once

#include <QObject>

class RSSShelfController;

// The keys feed readers share, in the shelf's views: Space pages the
// preview, then goes on to the next unread article; N and P the next and
// previous article; M marks read or unread; O and Return open the article
// in the browser; R asks for the feeds to be fetched. Keys with Ctrl, Alt
// or Meta are left to the views and the host.
class ReadingKeys : public QObject {
    Q_OBJECT

public:
    explicit ReadingKeys(RSSShelfController* controller);

    // Starts listening to `view`'s keys.
    void watch(QObject* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RSSShelfController* _controller;
};
