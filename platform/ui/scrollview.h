#pragma once

#include <QPointer>
#include <QScrollArea>

namespace platform {

// A scrolling pane that shows one document view at the size the view has:
// the pane does not resize it. Setting another document view takes the
// former one out (hidden, kept as a child of the pane, never deleted), so
// views that come and go keep living.
class ScrollView : public QScrollArea {
    Q_OBJECT

public:
    Q_INVOKABLE explicit ScrollView(QWidget* parent = nullptr);

    QWidget* documentView() const;
    // Null takes the current view out and leaves the pane empty.
    void setDocumentView(QWidget* view);
    // The size of the visible part (the viewport).
    QSize contentSize() const;

    // Off until switched on: whether the signals below are sent.
    void setPostsBoundsChangedNotifications(bool posts) { _postsBoundsChanged = posts; }
    void setPostsFrameChangedNotifications(bool posts) { _postsFrameChanged = posts; }
    bool postsBoundsChangedNotifications() const { return _postsBoundsChanged; }
    bool postsFrameChangedNotifications() const { return _postsFrameChanged; }

signals:
    // The visible part changed size or scrolled.
    void boundsDidChange(QObject* scrollView);
    // The pane itself moved or changed size.
    void frameDidChange(QObject* scrollView);

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool _postsBoundsChanged = false;
    bool _postsFrameChanged = false;
};

} // namespace platform
