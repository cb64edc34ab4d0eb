#pragma once

#include "platform/ui/bundle.h"
#include "shelf/tnshelfplugin.h"
#include "support/temporaryfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

inline const QString testShelfPath = QStringLiteral(CORVANE_TEST_SHELF);

// The test bundle's plug-in, loaded (and kept loaded) by Qt.
inline TNShelfPlugin* testShelfPlugin(const platform::Bundle& bundle)
{
    QPluginLoader loader(bundle.executablePath());
    return qobject_cast<TNShelfPlugin*>(loader.instance());
}

// A bundle folder "Name.shelf" under `folder` with the given Info.json
// contents and the test bundle's resources.
inline QString writeBundle(const TemporaryFolder& folder, const QByteArray& info, const QString& name = "Probe")
{
    const QString path = QString::fromStdString(folder / (name + ".shelf").toStdString());
    QDir().mkpath(path + "/Resources");
    QFile file(path + "/Info.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(info) != info.size())
        return {};
    const QDir resources(testShelfPath + "/Resources");
    for (const QString& resource : resources.entryList(QDir::Files))
        QFile::copy(resources.filePath(resource), path + "/Resources/" + resource);
    return path;
}

inline QString writeBundle(const TemporaryFolder& folder, const QJsonObject& info, const QString& name = "Probe")
{
    return writeBundle(folder, QJsonDocument(info).toJson(), name);
}

// What the process writes on standard error while it lives, read back by
// text(): file descriptor 2 goes to a temporary file meanwhile.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        _saved = dup(2);
        _file = std::tmpfile();
        dup2(fileno(_file), 2);
    }
    ~StandardErrorCapture()
    {
        restore();
        std::fclose(_file);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string text()
    {
        restore();
        std::string text;
        std::rewind(_file);
        char buffer[512];
        while (const size_t read = std::fread(buffer, 1, sizeof buffer, _file))
            text.append(buffer, read);
        return text;
    }

private:
    void restore()
    {
        if (_saved < 0)
            return;
        std::fflush(stderr);
        dup2(_saved, 2);
        close(_saved);
        _saved = -1;
    }

    int _saved = -1;
    std::FILE* _file = nullptr;
};
