#pragma once

#include <QStackedWidget>

namespace platform {

// A view that shows one of its items at a time and draws no tabs of its
// own: the controls that switch items live elsewhere. Each item is a page
// whose "identifier" property (set in the nib; the page's object name when
// it has none) names it. The pages fill the view: no frame, no margin.
class TabView : public QStackedWidget {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TabView(QWidget* parent = nullptr);

    // The view's own rectangle, origin (0, 0): the frame a page fills.
    QRect bounds() const { return rect(); }
    // Shows the item of that identifier; an unknown identifier changes nothing.
    void selectTabViewItemWithIdentifier(const QString& identifier);
    // The identifier of the item shown; empty when there is none.
    QString identifierOfSelectedTabViewItem() const;
    static QString identifierOfItem(const QWidget* page);
};

} // namespace platform
