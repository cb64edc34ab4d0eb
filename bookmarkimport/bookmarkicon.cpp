/*
 * Decides which icons are kept with a bookmark, as data: URLs: an address that already is one
 * passes after a check of its prefix and length, while raw bytes are recognised by their signature
 * and encoded.
 */
#include "bookmarkimport/bookmarkicon.h"

#include <QByteArrayView>

namespace bookmarkimport {

namespace {

const char* imageType(QByteArrayView bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return "image/png";
    if (bytes.startsWith("GIF8"))
        return "image/gif";
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    // The length is needed: a view of the literal alone would end at its first zero, be empty and
    // match everything.
    if (bytes.startsWith(QByteArrayView("\0\0\1\0", 4)))
        return "image/x-icon";
    // The size check must come before the slice, which reads bytes 8 to 11.
    if (bytes.startsWith("RIFF") && bytes.size() >= 12 && bytes.sliced(8, 4) == "WEBP")
        return "image/webp";
    const QByteArrayView text = bytes.first(std::min<qsizetype>(bytes.size(), 256));
    if (text.startsWith("<svg") || ((text.startsWith("<?xml") || text.startsWith("<!--")) && text.contains("<svg")))
        return "image/svg+xml";
    return nullptr;
}

} // namespace

QString iconFromDataUrl(const QString& address)
{
    const QStringView trimmed = QStringView(address).trimmed();
    // Base64 turns 3 bytes into 4 characters, so 65536 bytes allow 87381, plus 64 for the prefix:
    // 87445 in all.
    if (!trimmed.startsWith(u"data:image/", Qt::CaseInsensitive) || trimmed.size() > maximumIconBytes * 4 / 3 + 64)
        return QString();
    return trimmed.toString();
}

QString iconDataUrl(const QByteArray& image)
{
    const char* type = imageType(image);
    if (!type || image.size() > maximumIconBytes)
        return QString();
    return QStringLiteral("data:%1;base64,%2")
        .arg(QLatin1String(type), QString::fromLatin1(image.toBase64()));
}

} // namespace bookmarkimport
