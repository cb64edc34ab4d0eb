// A shelf plug-in whose plug-in object cannot be made: its constructor throws.
#include "shelf/tnshelfplugin.h"

#include <QObject>

#include <stdexcept>

class ThrowingPlugin : public QObject, public TNShelfPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TNShelfPlugin_iid)
    Q_INTERFACES(TNShelfPlugin)

public:
    ThrowingPlugin() { throw std::runtime_error("the plug-in object would not be made"); }
    TNShelf* createShelf(const QString&) override { return nullptr; }
};

#include "throwingplugin.moc"
