/*
 * Keeps the plug-in's bundle and answers from its info dictionary. loadMainNib and title depend on
 * the bundle that initWithBundle stored: before that, the first does nothing and the second
 * answers a null string. didLoad and the bar button methods are defaults that a subclass may
 * override.
 */
#include "shelf/tnshelf.h"

#include "platform/ui/bundle.h"

#include <cstdio>

TNShelf::TNShelf() = default;

// The host's objects belong to the host and the nib's widgets to whoever
// shows them: only the bundle goes with the shelf.
TNShelf::~TNShelf() = default;

TNShelf* TNShelf::initWithBundle(std::unique_ptr<platform::Bundle> bundle)
{
    // A null bundle leaves one kept earlier in place.
    if (!bundle)
        return nullptr;
    _bundle = std::move(bundle);
    return this;
}

void TNShelf::loadMainNib()
{
    if (!_bundle)
        return;
    const QVariant nibName = _bundle->infoDictionary().value("TNShelfNibFile");
    // A missing key gives an invalid QVariant, which toString would turn into an empty nib name.
    if (!nibName.isValid() || nibName.isNull())
        return;
    const QString name = nibName.toString();
    if (!_bundle->loadNibNamedOwner(name, this)) {
        std::fprintf(stderr, "Failed to load nib file, %s\n", name.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

void TNShelf::didLoad()
{
}

platform::ObjectContext* TNShelf::managedObjectContext()
{
    return _appController ? _appController->managedObjectContext() : nullptr;
}

QString TNShelf::title() const
{
    if (!_bundle)
        return {};
    return _bundle->infoDictionary().value("TNShelfTitle").toString();
}

std::optional<QList<QWidget*>> TNShelf::leftBarButtons()
{
    return std::nullopt;
}

std::optional<QList<QWidget*>> TNShelf::rightBarButtons()
{
    return std::nullopt;
}
