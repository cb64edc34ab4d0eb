#pragma once

#include "platform/system/objectcontext.h"
#include "shelf/tnhost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace platform {
class Bundle;
}

// The base of every shelf: keeps the plug-in's bundle and the host's four
// objects, loads the shelf's nib and answers the host's questions. The host
// creates a shelf, calls initWithBundle, sets its four objects, then calls
// loadMainNib and didLoad, in that order.
class TNShelf : public QObject, public platform::ObjectContextProvider {
    Q_OBJECT
    // The nib's outlet.
    Q_PROPERTY(QWidget* _mainView READ mainView WRITE setMainView)

public:
    TNShelf();
    ~TNShelf() override;

    // Keeps the bundle (owned); answers this shelf, or nothing when there is
    // no bundle to keep.
    virtual TNShelf* initWithBundle(std::unique_ptr<platform::Bundle> bundle);
    // Loads the nib named by "TNShelfNibFile", the shelf as its owner. No
    // name: nothing happens. A nib that does not load: one line "Failed to
    // load nib file, <name>" on standard error, and no main view.
    virtual void loadMainNib();
    // Called once by the host after loadMainNib.
    virtual void didLoad();

    // Plain accessors: the shelf neither owns nor releases the host objects.
    TNAppController* appController() const { return _appController; }
    TNBrowserController* browserController() const { return _browserController; }
    TNBookmarkFactory* bookmarkFactory() const { return _bookmarkFactory; }
    TNWebHistory* webHistory() const { return _webHistory; }
    void setAppController(TNAppController* appController) { _appController = appController; }
    void setBrowserController(TNBrowserController* browserController) { _browserController = browserController; }
    void setBookmarkFactory(TNBookmarkFactory* bookmarkFactory) { _bookmarkFactory = bookmarkFactory; }
    void setWebHistory(TNWebHistory* webHistory) { _webHistory = webHistory; }

    // Asked afresh of the app controller; nothing while none is set.
    platform::ObjectContext* managedObjectContext() override;

    QWidget* mainView() const { return _mainView; }
    // "TNShelfTitle" of the info dictionary, read on every call; null when absent.
    QString title() const;
    // Views for the ends of the shelf's bar; none here (nothing, which is
    // not the same as an empty list).
    virtual std::optional<QList<QWidget*>> leftBarButtons();
    virtual std::optional<QList<QWidget*>> rightBarButtons();

    const platform::Bundle* bundle() const { return _bundle.get(); }

protected:
    void setMainView(QWidget* view) { _mainView = view; }

    std::unique_ptr<platform::Bundle> _bundle;
    TNAppController* _appController = nullptr;
    TNBrowserController* _browserController = nullptr;
    TNBookmarkFactory* _bookmarkFactory = nullptr;
    TNWebHistory* _webHistory = nullptr;
    // Not owned by the shelf: the loaded nib's widgets belong to whoever
    // shows them (the host reparents the main view into its window).
    QPointer<QWidget> _mainView;
};
