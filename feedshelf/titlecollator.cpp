#include "titlecollator.h"

#include <QLocale>

QCollator titleCollator()
{
    // For the C locale Qt compares code points and leaves numbers as
    // digits ("Émile" after "Zoe", "site 10" before "site 2"); Unicode's
    // root order, which English follows, stands in for it.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}
