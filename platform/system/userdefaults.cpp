#include "platform/system/userdefaults.h"

#include <QSettings>
#include <QVariant>

namespace platform {

bool boolForKey(const QString& key)
{
    const QVariant value = QSettings().value(key);
    if (!value.isValid())
        return false;
    // Written by a program in this run: already typed.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A settings file gives text; QVariant would take "no" and "off" for true.
    const QString word = value.toString().trimmed().toLower();
    if (word == QLatin1String("yes") || word == QLatin1String("true") || word == QLatin1String("on"))
        return true;
    bool isNumber = false;
    const long long number = word.toLongLong(&isNumber);
    return isNumber && number != 0;
}

} // namespace platform
