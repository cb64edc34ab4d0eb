/*
 * Ties the feed shelf to its nib and the feed store: construction registers the preview widget,
 * and loading hands the main view and the shared stack's context to a new controller.
 */
#include "tnrssshelf.h"

#include "feedshelf/articlepreview.h"
#include "feedshelf/rssshelfcontroller.h"
#include "feedstore/rsspersistentstack.h"
#include "platform/ui/bundle.h"

TNRSSShelf::TNRSSShelf()
{
    // The nib names the preview's class; it must be known before any nib loads.
    static const bool registered = [] {
        platform::Bundle::registerWidgetClass(QStringLiteral("RSSArticlePreview"),
                                              [](QWidget* parent) { return new RSSArticlePreview(parent); });
        return true;
    }();
    (void)registered;
}

TNShelf* TNRSSShelf::initWithBundle(std::unique_ptr<platform::Bundle> bundle)
{
    return TNShelf::initWithBundle(std::move(bundle));
}

void TNRSSShelf::didLoad()
{
    TNShelf::didLoad();
    // With no main view there is no controller. The shelf keeps no pointer to it, as it belongs to
    // the view.
    if (QWidget* view = mainView())
        new RSSShelfController(this, view, managedObjectContext());
}

ManagedObjectContext* TNRSSShelf::managedObjectContext()
{
    return RSSPersistentStack::sharedInstance().managedObjectContext();
}
