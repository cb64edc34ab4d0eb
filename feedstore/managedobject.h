#pragma once

#include <cstdint>
#include <utility>

class ManagedObjectContext;
class ObjectRegistry;

// What a stored object shares with every other: the context that tracks
// it, its row in the store and the attributes changed since the last save.
// An object without a context is a detached record: the same attributes,
// kept only in memory.
class ManagedObject {
public:
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;
    virtual ~ManagedObject() = default;

    // Which of the store's entities the object is.
    enum class Entity : std::uint8_t { Feed, Item };
    Entity entity() const { return _entity; }

    ManagedObjectContext* managedObjectContext() const { return _context; }
    bool isDetached() const { return _context == nullptr; }
    // The object's row in the store; 0 until it has been saved.
    std::int64_t rowID() const { return _rowID; }
    bool isInserted() const { return _context && _rowID == 0 && !_deleted; }
    bool isDeleted() const { return _deleted; }
    bool hasChanges() const { return _changedAttributes != 0; }
    bool hasChangedAttribute(unsigned attribute) const { return _changedAttributes & (1u << attribute); }

protected:
    ManagedObject(ManagedObjectContext* context, Entity entity) : _context(context), _entity(entity) {}

    // Sets a field and remembers the attribute as changed, only when the
    // value really differs: a save writes changed attributes alone.
    template <typename T, typename U>
    void setAttribute(T& field, U&& value, unsigned attribute)
    {
        if (field == value)
            return;
        field = std::forward<U>(value);
        didChangeAttribute(attribute);
    }
    void didChangeAttribute(unsigned attribute);

private:
    friend class ManagedObjectContext;
    friend class ObjectRegistry;

    ManagedObjectContext* _context;
    Entity _entity;
    std::int64_t _rowID = 0;
    std::uint32_t _changedAttributes = 0;
    bool _deleted = false;
};
