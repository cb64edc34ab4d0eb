#pragma once

#include <QString>
#include <QTemporaryDir>

// A run that only pictures the window reads the person's settings and must
// leave them as they are: QSettings() is pointed at a private copy, so what
// the window and the shelves keep lands in the copy and goes with it.
class ScratchSettings {
public:
    // Copies the settings files of the application named so far; call it
    // before anything keeps settings.
    ScratchSettings();

    // Empty when the copy is in place, else why not.
    QString error() const { return _error; }

private:
    QTemporaryDir _folder;
    QString _error;
};
