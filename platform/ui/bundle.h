#pragma once

#include "platform/system/errorpresentation.h"

#include <QIcon>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace platform {

// A plug-in bundle: a folder "Name.shelf/" holding
//   Info.json    its info dictionary (a JSON object): "TNShelfNibFile",
//                "TNShelfTitle", "NSPrincipalClass" (the shelf class) and
//                "TNShelfLibrary" (the plug-in library's file name)
//   Resources/   nibs (Qt Designer .ui files) and images
//   the plug-in library.
class Bundle {
public:
    // Reads the bundle at `path`; nothing, with `error` saying why, when the
    // folder or its Info.json is missing or Info.json is no JSON object.
    static std::unique_ptr<Bundle> bundleWithPath(const QString& path, Error* error = nullptr);

    const QString& bundlePath() const;
    const QVariantMap& infoDictionary() const;
    QString resourcePath() const;
    // The file "Resources/<name>[.<extension>]", or empty when it is not there.
    QString pathForResource(const QString& name, const QString& extension) const;
    // The plug-in library named by "TNShelfLibrary", as a full path.
    QString executablePath() const;

    // Loads the nib "Resources/<name>.ui" with `owner` as its owner and
    // answers its top-level widget (owned by the caller), or nothing when the
    // file is missing or broken. As the nib loads, every object whose name
    // is that of a writable QObject-pointer property of the owner (an
    // outlet, "_mainView" among them) is connected to it; see
    // platform/nibloading.h for the rest.
    QWidget* loadNibNamedOwner(const QString& name, QObject* owner, QWidget* parent = nullptr) const;

    // The image "Resources/<name>.svg" (or .png); a null icon when there is
    // none.
    QIcon imageNamed(const QString& name) const;

    // Classes the nibs may name beside Qt's own widgets, registered once per
    // module by the plug-ins that use them (platform::registerClass).
    using WidgetFactory = std::function<QWidget*(QWidget* parent)>;
    static void registerWidgetClass(const QString& className, WidgetFactory factory);

    // The bundle of the plug-in library that holds `address` (a function or
    // object of the caller's module); for code that is no plug-in's, the
    // main bundle.
    static std::unique_ptr<Bundle> bundleForAddress(const void* address);
    // The program's own bundle: the folder set here, else the program's
    // folder. Nothing when that folder is no bundle.
    static std::unique_ptr<Bundle> mainBundle();
    static void setMainBundlePath(const QString& path);

private:
    Bundle(QString path, QVariantMap infoDictionary);

    QString _path;
    QVariantMap _infoDictionary;
};

} // namespace platform
