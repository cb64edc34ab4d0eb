/*
 * Opens a folder as a bundle by parsing its Info.json, then answers from the stored absolute path
 * and dictionary or from the files under Resources. All bundles are made in bundleWithPath:
 * mainBundle and bundleForAddress just choose a folder and pass it on, so each call reads the disk
 * again and gives the caller a separate object. Nib and image loading both look files up through
 * pathForResource, whose empty answer becomes a null result.
 */
#include "platform/ui/bundle.h"

#include "platform/ui/classregistry.h"
#include "platform/ui/nibloading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QWidget>

#include <dlfcn.h>
#include <utility>

namespace platform {

namespace {

// Answers null so that a check can report and leave in one return statement. The message names the
// path as the caller wrote it, not its absolute form.
std::unique_ptr<Bundle> failure(Error* error, const QString& path, const QString& reason)
{
    if (error)
        error->description = ("cannot read the bundle \"" + path + "\": " + reason).toStdString();
    return nullptr;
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
    // Made absolute once, so paths built from it still hold if the working directory changes:
    // "x/../A.shelf/" opened in /opt is kept as "/opt/A.shelf".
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
    if (!document.isObject())
        return failure(error, path, "Info.json holds no JSON object");

    // The constructor is private, out of std::make_unique's reach, hence the plain new.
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

QString Bundle::pathForResource(const QString& name, const QString& extension) const
{
    if (name.isEmpty())
        return {};
    const QString path = resourcePath() + '/' + name + (extension.isEmpty() ? QString() : '.' + extension);
    // A folder of that name does not count as a resource.
    return QFileInfo(path).isFile() ? path : QString();
}

QString Bundle::executablePath() const
{
    const QString library = _infoDictionary.value("TNShelfLibrary").toString();
    // Without the key, joining would give the bundle folder itself with a slash, so the answer is
    // empty instead.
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
    return loadNib(file, resourcePath(), owner, parent);
}

QIcon Bundle::imageNamed(const QString& name) const
{
    // The order is the preference: with both files present, the svg wins.
    for (const char* extension : {"svg", "png"}) {
        const QString path = pathForResource(name, QString::fromLatin1(extension));
        if (!path.isEmpty())
            return QIcon(path);
    }
    return {};
}

void Bundle::registerWidgetClass(const QString& className, WidgetFactory factory)
{
    // Wrapped in the lambda below, an empty factory would look callable and throw
    // std::bad_function_call when used, so emptiness is passed on as such.
    if (!factory) {
        registerClass(className, {});
        return;
    }
    registerClass(className, [factory = std::move(factory)]() -> QObject* { return factory(nullptr); });
}

namespace {

QString& mainBundleFolder()
{
    // Built on first use, so it is ready even for a call made during static initialisation. Empty
    // means that no folder was set.
    static QString folder;
    return folder;
}

} // namespace

void Bundle::setMainBundlePath(const QString& path)
{
    mainBundleFolder() = path;
}

std::unique_ptr<Bundle> Bundle::mainBundle()
{
    const QString path = mainBundleFolder().isEmpty() ? QCoreApplication::applicationDirPath() : mainBundleFolder();
    return bundleWithPath(path);
}

std::unique_ptr<Bundle> Bundle::bundleForAddress(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname) {
        const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        // Only the presence of Info.json decides here. If it exists but cannot be parsed, the
        // answer is null, not the main bundle.
        if (QFileInfo::exists(folder + QStringLiteral("/Info.json")))
            return bundleWithPath(folder);
    }
    return mainBundle();
}

} // namespace platform
