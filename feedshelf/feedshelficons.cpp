/*
 * Looks an icon up in the desktop theme, with the bundle's picture as fallback, or an empty icon
 * when there is no bundle.
 */
#include "feedshelficons.h"

#include "platform/ui/bundle.h"

QIcon feedShelfIcon(const platform::Bundle* bundle, const QString& themeName, const QString& bundledName)
{
    const QIcon bundled = bundle ? bundle->imageNamed(bundledName) : QIcon();
    return QIcon::fromTheme(themeName, bundled);
}
