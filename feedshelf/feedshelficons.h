#pragma once

#include <QIcon>
#include <QString>

namespace platform {
class Bundle;
}

// An icon of the desktop's icon theme, else the picture "Resources/<name>.svg"
// the shelf's bundle carries, so the shelf looks at home where a theme is
// installed and complete where none is.
QIcon feedShelfIcon(const platform::Bundle* bundle, const QString& themeName, const QString& bundledName);
