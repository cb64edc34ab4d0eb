#pragma once

#include <QString>
#include <QtPlugin>

class TNShelf;

// The entry of a shelf plug-in library: makes the shelf class that the
// bundle's "NSPrincipalClass" names.
class TNShelfPlugin {
public:
    virtual ~TNShelfPlugin() = default;
    // A new shelf of that class (owned by the caller), or nothing for a
    // class the plug-in does not have.
    virtual TNShelf* createShelf(const QString& principalClass) = 0;
};

#define TNShelfPlugin_iid "org.corvane.TNShelfPlugin/1.0"
Q_DECLARE_INTERFACE(TNShelfPlugin, TNShelfPlugin_iid)
