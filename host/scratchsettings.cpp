#include "host/scratchsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The files QSettings() reads for the person: the application's own, then
// the organisation's.
QStringList personalSettingsFiles()
{
    const QString organization = QCoreApplication::organizationName();
    return {QSettings(organization, QCoreApplication::applicationName()).fileName(),
            QSettings(organization).fileName()};
}

} // namespace

ScratchSettings::ScratchSettings()
{
    if (!_folder.isValid()) {
        _error = QStringLiteral("cannot make a folder for a copy of the settings: %1").arg(_folder.errorString());
        return;
    }
    const QStringList files = personalSettingsFiles();
    // The organisation's file lies in the folder that holds them all.
    const QDir personalFolder = QFileInfo(files.last()).absoluteDir();
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        const QString copy = _folder.filePath(personalFolder.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy)) {
            _error = QStringLiteral("cannot copy the settings %1").arg(file);
            return;
        }
        // A read-only file would keep the copy from taking what is kept.
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, _folder.path());
}
