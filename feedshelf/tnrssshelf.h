#pragma once

#include "feedstore/managedobjectcontext.h"
#include "shelf/tnshelf.h"


// The feed shelf: the feed store's feeds and articles beside the browser.
class TNRSSShelf : public TNShelf {
    Q_OBJECT

public:
    TNRSSShelf();

    TNShelf* initWithBundle(std::unique_ptr<platform::Bundle> bundle) override;
    // Wires the nib's views to the feed store.
    void didLoad() override;

    // The feed store's context, opened on first request; the feed shelf
    // never asks the app controller, whose context holds bookmarks.
    ManagedObjectContext* managedObjectContext() override;
};
