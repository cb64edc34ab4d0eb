/*
 * Marks an attribute's bit as changed, then tells any context.
 */
#include "managedobject.h"

#include "feedstore/managedobjectcontext.h"

void ManagedObject::didChangeAttribute(unsigned attribute)
{
    _changedAttributes |= 1u << attribute;
    if (_context)
        _context->objectDidChange(this, attribute);
}
