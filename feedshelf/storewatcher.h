#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

// Tells when another process may have written the store: the file, its
// write-ahead log or their folder changed. A burst of changes (one save
// touches the log many times) is told once, shortly after it ends.
class StoreWatcher : public QObject {
    Q_OBJECT

public:
    explicit StoreWatcher(const QString& storePath, QObject* parent = nullptr);

signals:
    void storeChanged();

private:
    void watch();
    void somethingChanged();

    QString _storePath;
    QFileSystemWatcher _watcher;
    QTimer _settle;
};
