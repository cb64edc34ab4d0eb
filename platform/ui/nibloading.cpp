/*
 * Builds a widget tree from a Qt Designer form and wires it up from two string-list properties on
 * its root. The form is loaded first, then the "nibObjects" are made, the owner's outlets are
 * filled by name, the "nibConnections" lines are carried out in order, and last awakeFromNib() is
 * called where it exists. Each step relies on the one before, since connections find objects by
 * name and awakening expects them connected. When a step fails, loading stops and the tree built
 * so far is deleted with its root.
 */
#include "platform/ui/nibloading.h"

#include "platform/ui/classregistry.h"
#include "platform/ui/keyvaluecoding.h"

#include <QDir>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QUiLoader>
#include <QWidget>

#include <memory>

namespace platform {

namespace {

// Qt's loader, asked first for the classes registered by name.
class NibLoader : public QUiLoader {
public:
    // QUiLoader calls this for the widgets of a form. A registered name wins over Qt's own class
    // of that name; if its object is no widget, it is deleted and the base loader tries the name.
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (QObject* object = objectOfClassNamed(className)) {
            if (auto* widget = qobject_cast<QWidget*>(object)) {
                // Factories take no arguments, so the new widget gets its parent only here.
                if (parent && widget->parent() != parent)
                    widget->setParent(parent);
                widget->setObjectName(name);
                return widget;
            }
            delete object;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// The loader warns through Qt's messages about files it cannot read; a nib
// that does not load is reported by whoever asked for it, once, so those
// warnings are held back while this thread loads (widgets load on the
// main thread only, so one loader at a time).
thread_local bool quietLoading = false;
QtMessageHandler previousHandler = nullptr;

// The handler is installed for the whole process, but the flag is per thread: messages from other
// threads still pass through to the previous handler, and so do fatal ones from this thread.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (quietLoading && type != QtFatalMsg)
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// Holds the warnings back for as long as it lives; the destructor restores the earlier handler, on
// early exits too.
class QuietLoading {
public:
    QuietLoading()
    {
        quietLoading = true;
        previousHandler = qInstallMessageHandler(quietHandler);
    }
    ~QuietLoading()
    {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
        quietLoading = false;
    }
    QuietLoading(const QuietLoading&) = delete;
    QuietLoading& operator=(const QuietLoading&) = delete;
};

// Finds declared properties only; for a dynamic or unknown name the result is invalid, which
// callers test with isValid().
QMetaProperty propertyNamed(const QObject* object, const QString& name)
{
    const QMetaObject* objectClass = object->metaObject();
    const int index = objectClass->indexOfProperty(name.toUtf8().constData());
    return index < 0 ? QMetaProperty() : objectClass->property(index);
}

// Writes `value` into an outlet: a writable property holding a pointer to a
// class the value is (or derives from).
bool connectOutlet(QObject* object, const QMetaProperty& property, QObject* value)
{
    const QMetaType type = property.metaType();
    if (!property.isWritable() || !(type.flags() & QMetaType::PointerToQObject))
        return false;
    const QMetaObject* pointee = type.metaObject();
    // A null value passes and clears the outlet. The class is checked only when the pointer type
    // has a known meta-object.
    if (value && pointee && !value->metaObject()->inherits(pointee))
        return false;
    // The variant is built with the property's own pointer type, so the write needs no conversion.
    return property.write(object, QVariant(type, &value));
}

// An owner's outlet named like the object.
void connectOwnerOutlet(QObject* owner, QObject* object)
{
    const QString name = object->objectName();
    if (name.isEmpty())
        return;
    // A name the owner has no property for is normal, and a property of another type is left as it
    // was: the result is ignored.
    if (const QMetaProperty property = propertyNamed(owner, name); property.isValid())
        connectOutlet(owner, property, object);
}

// Keeps a property following a key path of another object.
class Binding : public QObject {
public:
    // A child of its target, so the binding ends when the target is deleted.
    Binding(QObject* target, QMetaProperty property, QObject* source, QString keyPath)
        : QObject(target)
        , _target(target)
        , _property(property)
        , _source(source)
        , _keyPath(std::move(keyPath))
    {
        // Only the first key is watched: for "document.title" the source's document signal
        // triggers an update, while a change of title alone does not. Without a notify signal the
        // property is set once, below.
        const QMetaProperty first = propertyNamed(source, _keyPath.section(QLatin1Char('.'), 0, 0));
        if (first.hasNotifySignal())
            connect(source, first.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("update()")));
        update();
    }

private:
    Q_OBJECT

private slots:
    void update()
    {
        QVariant value = valueForKeyPath(_source, _keyPath);
        const QMetaType type = _property.metaType();
        // A path without a value, or with one that does not convert, writes the type's default,
        // such as 0 for an int or an empty string, so no old value lingers.
        if (!value.isValid() || !value.convert(type))
            value = QVariant(type);
        _property.write(_target, value);
    }

private:
    QObject* _target;
    QMetaProperty _property;
    QObject* _source;
    QString _keyPath;
};

// An invalid result means the text does not fit the type, as "abc" for an int.
QVariant valueFromText(const QString& text, QMetaType type)
{
    if (type == QMetaType::fromType<QStringList>()) {
        // "a, b,,c" becomes a, b and c: empty parts are skipped before the trimming.
        QStringList list = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString& element : list)
            element = element.trimmed();
        return list;
    }
    QVariant value(text);
    if (!value.convert(type))
        return {};
    return value;
}

// Carries out connection lines against a table of names filled once, at construction, so objects
// made later are not found. When names repeat, the one inserted last is kept.
class NibConnector {
public:
    NibConnector(QWidget* root, QObject* owner)
        : _owner(owner)
    {
        _objects.insert(root->objectName(), root);
        for (QObject* object : root->findChildren<QObject*>()) {
            if (!object->objectName().isEmpty())
                _objects.insert(object->objectName(), object);
        }
    }

    // Makes one connection line; false, with `error`, when it cannot.
    bool connect(const QString& line, QString* error)
    {
        // Captures object, property, operator and the rest: "title.text = Hello world" gives
        // title, text, = and "Hello world". The object's name can hold neither dots nor spaces;
        // the rest may, and loses its outer spaces.
        static const QRegularExpression form(
            QStringLiteral(R"(^\s*([^.\s]+)\.(\w+)\s*(->|=|<-)\s*(.*?)\s*$)"));
        const QRegularExpressionMatch match = form.match(line);
        if (!match.hasMatch())
            return fail(error, QStringLiteral("cannot read the connection \"%1\"").arg(line));
        QObject* object = objectNamed(match.captured(1));
        if (!object)
            return fail(error, QStringLiteral("no object \"%1\"").arg(match.captured(1)));
        // Required for all three operators, since each one writes to the property on the left.
        const QMetaProperty property = propertyNamed(object, match.captured(2));
        if (!property.isValid() || !property.isWritable())
            return fail(error, QStringLiteral("no property \"%1\" to set").arg(match.captured(0).trimmed()));

        const QString kind = match.captured(3);
        const QString rest = match.captured(4);
        if (kind == QLatin1String("->")) {
            QObject* value = objectNamed(rest);
            if (!value || !connectOutlet(object, property, value))
                return fail(error, QStringLiteral("cannot connect \"%1\"").arg(line.trimmed()));
        } else if (kind == QLatin1String("=")) {
            const QVariant value = valueFromText(rest, property.metaType());
            if (!value.isValid() || !property.write(object, value))
                return fail(error, QStringLiteral("cannot set \"%1\"").arg(line.trimmed()));
        } else {
            // "model.item.name" splits into the source model and the key path item.name. A source
            // alone is refused, but a path that leads nowhere is not: the binding then writes the
            // default.
            QObject* source = objectNamed(rest.section(QLatin1Char('.'), 0, 0));
            const QString keyPath = rest.section(QLatin1Char('.'), 1);
            if (!source || keyPath.isEmpty())
                return fail(error, QStringLiteral("cannot bind \"%1\"").arg(line.trimmed()));
            new Binding(object, property, source, keyPath);
        }
        return true;
    }

private:
    // Null for an unknown name, and for the owner's name when no owner was given.
    QObject* objectNamed(const QString& name) const
    {
        if (name == QLatin1String(filesOwnerName))
            return _owner;
        return _objects.value(name);
    }

    // Returns false whatever happens, so that callers can report and return in one statement.
    static bool fail(QString* error, const QString& reason)
    {
        if (error)
            *error = reason;
        return false;
    }

    QObject* _owner;
    QHash<QString, QObject*> _objects;
};

bool makeNibObjects(QWidget* root, QString* error)
{
    for (const QString& line : root->property("nibObjects").toStringList()) {
        // A line is a class name and an object name; extra spaces are collapsed, and any other
        // number of words is an error. The class must be registered, as Qt's loader is not asked
        // here.
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        QObject* object = words.size() == 2 ? objectOfClassNamed(words[0]) : nullptr;
        if (!object) {
            if (error)
                *error = QStringLiteral("cannot make the nib object \"%1\"").arg(line);
            return false;
        }
        object->setObjectName(words[1]);
        // The root owns the object from here on, and findChildren() lists it with the widgets.
        object->setParent(root);
    }
    return true;
}

// Accepts null, as the owner may be. The method is looked up by name, so it must be a slot or
// Q_INVOKABLE, and it runs before this returns.
void awake(QObject* object)
{
    if (object && object->metaObject()->indexOfMethod("awakeFromNib()") >= 0)
        QMetaObject::invokeMethod(object, "awakeFromNib", Qt::DirectConnection);
}

} // namespace

QWidget* loadNib(QIODevice& file, const QString& resourceFolder, QObject* owner, QWidget* parent, QString* error)
{
    // Owns the tree until release(), so each early return deletes it.
    std::unique_ptr<QWidget> root;
    {
        NibLoader loader;
        // Relative resource paths in the form are resolved against this folder.
        loader.setWorkingDirectory(QDir(resourceFolder));
        QuietLoading quiet;
        root.reset(loader.load(&file, parent));
        if (!root && error)
            *error = loader.errorString();
    }
    if (!root || !makeNibObjects(root.get(), error))
        return nullptr;

    // Taken after the nib objects are made, so they are included, and before the connections, so
    // the bindings these create are not.
    const QList<QObject*> objects = root->findChildren<QObject*>();
    // Done before the connection lines, so a line that sets the same outlet has the last word.
    if (owner) {
        connectOwnerOutlet(owner, root.get());
        for (QObject* object : objects)
            connectOwnerOutlet(owner, object);
    }
    NibConnector connector(root.get(), owner);
    for (const QString& line : root->property("nibConnections").toStringList()) {
        if (!connector.connect(line, error))
            return nullptr;
    }

    awake(root.get());
    for (QObject* object : objects)
        awake(object);
    // The owner comes last, when the objects of the nib have had their turn.
    awake(owner);
    return root.release();
}

} // namespace platform

#include "nibloading.moc"
