#pragma once

namespace platform {

// What a shelf knows of an object context: the one type under which both the
// host's bookmark context and the feed store's context are handed around.
// Each concrete context is asked through its own class.
class ObjectContext {
public:
    virtual ~ObjectContext() = default;

protected:
    ObjectContext() = default;
    ObjectContext(const ObjectContext&) = default;
    ObjectContext& operator=(const ObjectContext&) = default;
};

// An object that answers an object context: a nib's objects take theirs from
// the nib's owner.
class ObjectContextProvider {
public:
    virtual ~ObjectContextProvider() = default;
    virtual ObjectContext* managedObjectContext() = 0;
};

} // namespace platform
