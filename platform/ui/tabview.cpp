/*
 * Shows one page of a stack at a time, found by an identifier read from the page itself.
 */
#include "platform/ui/tabview.h"

#include <QLayout>
#include <QVariant>

namespace platform {

TabView::TabView(QWidget* parent)
    : QStackedWidget(parent)
{
    // Pages fill the view exactly: their frame is the view's bounds.
    setFrameShape(QFrame::NoFrame);
    setContentsMargins(0, 0, 0, 0);
    layout()->setContentsMargins(0, 0, 0, 0);
}

void TabView::selectTabViewItemWithIdentifier(const QString& identifier)
{
    for (int index = 0; index < count(); ++index) {
        // The first match wins when two pages share an identifier.
        if (identifierOfItem(widget(index)) == identifier) {
            setCurrentIndex(index);
            return;
        }
    }
}

QString TabView::identifierOfSelectedTabViewItem() const
{
    return identifierOfItem(currentWidget());
}

QString TabView::identifierOfItem(const QWidget* page)
{
    if (!page)
        return {};
    // A property that is set wins even if its text is empty; the object name serves only when it
    // is absent.
    const QVariant identifier = page->property("identifier");
    return identifier.isValid() ? identifier.toString() : page->objectName();
}

} // namespace platform
