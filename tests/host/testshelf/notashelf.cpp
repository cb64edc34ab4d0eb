// A Qt plug-in of another kind: a library a bundle may name by mistake.
#include <QObject>
#include <QtPlugin>

class NotAShelfPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.corvane.tests.NotAShelf/1.0")
};

#include "notashelf.moc"
