/*
 * Reads a bundle folder and its Info.json, finds its resources and library, and builds widgets
 * from its Qt Designer forms. bundleWithPath checks the folder and the JSON before a Bundle
 * exists, so the other methods can rely on an absolute path and a parsed dictionary.
 * loadNibNamedOwner runs a form through NibLoader, which looks in the shared registry filled by
 * registerWidgetClass before falling back to Qt's classes, and then connects the named objects to
 * the owner's properties. Classes must therefore be registered before a form that uses them is
 * loaded.
 */
#include "platform/bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QUiLoader>
#include <QWidget>

#include <map>
#include <utility>

namespace platform {

namespace {

// Has the return type of bundleWithPath, so a check there can fail in one statement. The message
// quotes the path as the caller gave it, and a null error is allowed.
std::unique_ptr<Bundle> failure(Error* error, const QString& path, const QString& reason)
{
    if (error)
        error->description = ("cannot read the bundle \"" + path + "\": " + reason).toStdString();
    return nullptr;
}

struct WidgetRegistry {
    QMutex mutex;
    std::map<QString, Bundle::WidgetFactory> factories;
};

// Made on first use, so a registration from a static constructor finds it ready whatever the order
// of initialisation.
WidgetRegistry& widgetRegistry()
{
    static WidgetRegistry registry;
    return registry;
}

// Returns a copy, so the lock is released before the factory runs. A factory that registers
// another class would otherwise block on the mutex, which is not recursive.
Bundle::WidgetFactory registeredFactory(const QString& className)
{
    WidgetRegistry& registry = widgetRegistry();
    QMutexLocker lock(&registry.mutex);
    const auto found = registry.factories.find(className);
    return found == registry.factories.end() ? Bundle::WidgetFactory() : found->second;
}

// Qt's loader, asked first for the classes the plug-ins registered.
class NibLoader : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        // An empty factory means that the class is not registered, and Qt's loader takes over. A
        // registered factory that answers null is final: Qt is not asked for the class.
        if (const Bundle::WidgetFactory factory = registeredFactory(className)) {
            QWidget* widget = factory(parent);
            if (widget) {
                // Covers a factory that ignored its parent argument; without this the widget would
                // be missing from the form's tree.
                if (parent && widget->parent() != parent)
                    widget->setParent(parent);
                // connectOutlet later matches objects by this name.
                widget->setObjectName(name);
            }
            return widget;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// The loader warns through Qt's messages about files it cannot read; a nib
// that does not load is reported by whoever asked for it, once, so those
// warnings are held back while this thread loads (widgets load on the
// main thread only, so one loader at a time).
thread_local bool quietLoading = false;
// There is room for one handler, so two QuietLoading objects must not overlap.
QtMessageHandler previousHandler = nullptr;

// The handler is installed for the whole process but the flag belongs to one thread, so messages
// from other threads still pass through. Fatal ones pass too, as the program is about to end.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (quietLoading && type != QtFatalMsg)
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

class QuietLoading {
public:
    QuietLoading()
    {
        quietLoading = true;
        previousHandler = qInstallMessageHandler(quietHandler);
    }
    ~QuietLoading()
    {
        // The old handler goes back in before previousHandler is cleared, so quietHandler is not
        // left installed with nothing to forward to.
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
        quietLoading = false;
    }
    QuietLoading(const QuietLoading&) = delete;
    QuietLoading& operator=(const QuietLoading&) = delete;
};

// An outlet: a writable property of the owner holding a pointer to a class
// the object is (or derives from).
void connectOutlet(QObject* owner, QObject* object)
{
    // An object that has no name or matches no suitable property is skipped without a report,
    // since most parts of a form are not outlets.
    const QString name = object->objectName();
    if (name.isEmpty())
        return;
    const QMetaObject* ownerClass = owner->metaObject();
    const int index = ownerClass->indexOfProperty(name.toUtf8().constData());
    if (index < 0)
        return;
    const QMetaProperty property = ownerClass->property(index);
    const QMetaType type = property.metaType();
    if (!property.isWritable() || !(type.flags() & QMetaType::PointerToQObject))
        return;
    const QMetaObject* pointee = type.metaObject();
    // Without this check a QLabel named like a QPushButton* property would be stored under the
    // wrong type. When the property's type offers no class information, the check is passed over.
    if (pointee && !object->metaObject()->inherits(pointee))
        return;
    // The variant is given the property's own type and copies the pointer found at &object, so the
    // write needs no conversion.
    property.write(owner, QVariant(type, &object));
}

} // namespace

Bundle::Bundle(QString path, QVariantMap infoDictionary)
    : _path(std::move(path))
    , _infoDictionary(std::move(infoDictionary))
{
}

std::unique_ptr<Bundle> Bundle::bundleWithPath(const QString& path, Error* error)
{
    const QFileInfo folder(path);
    if (!folder.isDir())
        return failure(error, path, "there is no such folder");
    // Made absolute so that a later change of the working directory does not move the bundle.
    // Cleaning works on the text alone: "/x/y/../A.shelf/" becomes "/x/A.shelf".
    const QString absolutePath = QDir::cleanPath(folder.absoluteFilePath());

    QFile info(absolutePath + "/Info.json");
    if (!info.exists())
        return failure(error, path, "it has no Info.json");
    if (!info.open(QIODevice::ReadOnly))
        return failure(error, path, "Info.json cannot be opened: " + info.errorString());

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(info.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return failure(error, path,
                       QString("Info.json is not valid JSON (%1 at offset %2)")
                           .arg(parseError.errorString())
                           .arg(parseError.offset));
    // Valid JSON can still be an array such as [], which has no keys to look up. An empty object
    // passes; missing keys are left for those who read the dictionary.
    if (!document.isObject())
        return failure(error, path, "Info.json holds no JSON object");

    return std::unique_ptr<Bundle>(new Bundle(absolutePath, document.object().toVariantMap()));
}

const QString& Bundle::bundlePath() const
{
    return _path;
}

const QVariantMap& Bundle::infoDictionary() const
{
    return _infoDictionary;
}

QString Bundle::resourcePath() const
{
    return _path + "/Resources";
}

// For "Main" and "ui" this gives Resources/Main.ui inside the bundle. The answer is empty unless a
// file is there, so callers need no check of their own.
QString Bundle::pathForResource(const QString& name, const QString& extension) const
{
    if (name.isEmpty())
        return {};
    const QString path = resourcePath() + '/' + name + (extension.isEmpty() ? QString() : '.' + extension);
    return QFileInfo(path).isFile() ? path : QString();
}

// Unlike pathForResource this does not look at the disk; loadShelf checks that the file exists.
QString Bundle::executablePath() const
{
    const QString library = _infoDictionary.value("TNShelfLibrary").toString();
    return library.isEmpty() ? QString() : _path + '/' + library;
}

QWidget* Bundle::loadNibNamedOwner(const QString& name, QObject* owner, QWidget* parent) const
{
    const QString path = pathForResource(name, "ui");
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;

    // The inner block ends the quiet spell before outlets are set, so warnings from the owner's
    // setters are seen.
    QWidget* root = nullptr;
    {
        NibLoader loader;
        // Relative paths inside the form, such as those of icons, are resolved against the
        // Resources folder.
        loader.setWorkingDirectory(QDir(resourcePath()));
        QuietLoading quiet;
        root = loader.load(&file, parent);
    }
    if (!root)
        return nullptr;

    // The root comes first, then its descendants at every depth. If two objects share a name, the
    // later write replaces the earlier one.
    if (owner) {
        connectOutlet(owner, root);
        const QList<QObject*> objects = root->findChildren<QObject*>();
        for (QObject* object : objects)
            connectOutlet(owner, object);
    }
    return root;
}

// Registering a name again replaces its factory, and an empty factory removes the name, after
// which NibLoader leaves that class to Qt.
void Bundle::registerWidgetClass(const QString& className, WidgetFactory factory)
{
    WidgetRegistry& registry = widgetRegistry();
    QMutexLocker lock(&registry.mutex);
    if (factory)
        registry.factories[className] = std::move(factory);
    else
        registry.factories.erase(className);
}

} // namespace platform
