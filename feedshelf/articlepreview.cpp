/*
 * Shows sanitised article HTML and decides which resources its document may load. Each new article
 * first wipes the state of the last one; then its HTML is sanitised and set, with remote images
 * standing as numbered placeholders. When asked, the preview fetches those images and stores each
 * under its placeholder's name, which the document then finds in place of the grey box. Embedded
 * data: images and fetched ones share one decoder and one pixel allowance per article.
 */
#include "articlepreview.h"

#include "platform/html/htmlsanitizer.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// A picture that decodes to more pixels than this is not shown: a small file
// can unpack to gigabytes.
constexpr qint64 pixelsPerImage = 4096LL * 4096;
// Room for four images of the largest permitted size: 4 times 16,777,216 is 67,108,864 pixels.
constexpr qint64 pixelsPerArticle = 64LL * 1024 * 1024;

bool isRemoteImagePlaceholder(const QUrl& name)
{
    return name.scheme() == QLatin1String(platform::remoteImageScheme.data(), platform::remoteImageScheme.size());
}

// The host test turns away addresses such as "https:page.html", which have a web scheme but name
// no server.
bool isWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The bytes a data: address holds.
QByteArray dataContent(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded();
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return {};
    // Lower case, so that ";BASE64" is recognised too.
    const QByteArray header = encoded.left(comma).toLower();
    // Percent escapes go first, since Base64 text may hold "%2B" for a plus sign.
    const QByteArray content = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    if (!header.endsWith(";base64"))
        return content;
    // One bad character voids the whole content, so no half-decoded picture reaches the image
    // reader.
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(content, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// The grey box a remote image stands as until it is loaded; an image of
// given size stretches it to that size, so nothing moves when it comes.
QImage placeholderImage()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(0xec, 0xec, 0xec));
    QPainter painter(&image);
    painter.setPen(QColor(0xbd, 0xbd, 0xbd));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle; shrinking
    // it to 31 by 23 keeps them inside the image.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

// The document loads files of its own accord when the view answers nothing,
// and decodes data: images the view refused; this one refuses them too.
class EmbeddedOnlyDocument : public QTextDocument {
public:
    explicit EmbeddedOnlyDocument(RSSArticlePreview* preview)
        : QTextDocument(preview)
        , _preview(preview)
    {
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            // Each successful decoding is charged to the article's pixel allowance, so without
            // storing the result repeated layouts would use it up. A placeholder is not stored,
            // leaving its name to the image that may arrive.
            const QVariant image = _preview->loadResource(type, name);
            // Decoded once: the view asks again at every layout and paint.
            if (image.isValid() && !isRemoteImagePlaceholder(name))
                addResource(type, name, image);
            return image;
        }
        if (!RSSArticlePreview::isEmbedded(name))
            return {};
        return QTextDocument::loadResource(type, name);
    }

private:
    RSSArticlePreview* _preview;
};

} // namespace

RSSArticlePreview::RSSArticlePreview(QWidget* parent)
    : QTextBrowser(parent)
    , _pixelsLeft(pixelsPerArticle)
    , _placeholder(placeholderImage())
{
    setDocument(new EmbeddedOnlyDocument(this));
    // With links not opened by the browser itself, a click just emits anchorClicked, and
    // _linkClicked decides what goes on to the owner.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &RSSArticlePreview::_linkClicked);
}

RSSArticlePreview::~RSSArticlePreview()
{
    // Done while the object is still whole, so that no reply calls back into a half-destroyed
    // preview.
    _cancelImageLoads();
}

void RSSArticlePreview::setArticleHtml(const QString& html, const QUrl& articleAddress)
{
    // Has to come before the new addresses and HTML are set, because it empties the document and
    // the address list and renews the pixel allowance that data: images draw on.
    _forgetArticle();
    const platform::SanitizedHTML article
        = platform::sanitizeHTML(html.toStdString(), articleAddress.toString(QUrl::FullyEncoded).toStdString());
    // An address's position is the number of its placeholder, so an unusable one keeps its slot
    // here and is skipped when loading.
    for (const std::string& address : article.remoteImages)
        _remoteImages.push_back(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    QString shown = QString::fromStdString(article.html);
    if (article.shortened)
        shown.append(QLatin1String("<p><i>(article shortened)</i></p>"));
    setHtml(shown);
    emit remoteImagesFound(!_remoteImages.empty());
}

void RSSArticlePreview::clearArticle()
{
    _forgetArticle();
    clear();
    emit remoteImagesFound(false);
}

// Clearing the document matters beyond its text: placeholder names start from 0 again in each
// article, so a stored image of the last article would show up in the next one.
void RSSArticlePreview::_forgetArticle()
{
    _cancelImageLoads();
    // No connection to the last article's servers stays open.
    if (_network)
        _network->clearConnectionCache();
    // Replies carry the number they were requested under, and _imageArrived drops those with an
    // older one.
    ++_article;
    _remoteImages.clear();
    _imagesRequested = false;
    _pixelsLeft = pixelsPerArticle;
    // Forgets the images the last article loaded, too.
    document()->clear();
}

bool RSSArticlePreview::hasRemoteImages() const
{
    return !_remoteImages.empty() && !_imagesRequested;
}

void RSSArticlePreview::loadRemoteImages()
{
    if (!hasRemoteImages())
        return;
    // Set before any request, so a second call for the same article does nothing.
    _imagesRequested = true;
    if (!_network) {
        _network = new QNetworkAccessManager(this);
        // Never from https down to http.
        _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    // The limit counts slots, not requests: of 60 addresses the first 50 are considered, and
    // unusable ones among them are not made up for.
    const std::size_t count = std::min(_remoteImages.size(), maximumRemoteImages);
    for (std::size_t index = 0; index < count; ++index) {
        if (!isWebAddress(_remoteImages[index]))
            continue;
        QNetworkRequest request(_remoteImages[index]);
        // An image tells its server nothing about the person beyond the
        // request itself.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setMaximumRedirectsAllowed(5);
        request.setTransferTimeout(30'000);
        QNetworkReply* reply = _network->get(request);
        _imageReplies.emplace_back(reply);
        // The total is -1 while the server gives no length, so the bytes received are checked as
        // well. Aborting ends the reply with an error, and the grey box stays.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            if (received > maximumImageBytes || total > maximumImageBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, index, article = _article] { _imageArrived(reply, index, article); });
    }
    emit remoteImagesFound(false);
}

bool RSSArticlePreview::scrollOnePage()
{
    QScrollBar* bar = verticalScrollBar();
    // The caller learns from false that the end is reached and can move on; nothing is scrolled
    // then.
    if (bar->value() >= bar->maximum())
        return false;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    return true;
}

QVariant RSSArticlePreview::loadResource(int type, const QUrl& name)
{
    // Must precede the isEmbedded test, which would refuse the placeholder scheme.
    if (type == QTextDocument::ImageResource && isRemoteImagePlaceholder(name))
        return _placeholder;
    if (!isEmbedded(name))
        return {};
    if (type == QTextDocument::ImageResource && name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        const QImage image = _decodedImage(dataContent(name));
        return image.isNull() ? QVariant() : QVariant(image);
    }
    return QTextBrowser::loadResource(type, name);
}

bool RSSArticlePreview::isEmbedded(const QUrl& name)
{
    const QString scheme = name.scheme().toLower();
    // Accepts "data:", "qrc:" and scheme-less ":/" paths; "file:" addresses and relative ones such
    // as "a.png" are refused.
    return scheme == QLatin1String("data") || scheme == QLatin1String("qrc") ||
           (scheme.isEmpty() && name.path().startsWith(QLatin1String(":/")));
}

void RSSArticlePreview::_linkClicked(const QUrl& url)
{
    if (isWebAddress(url) || (url.isValid() && url.scheme() == QLatin1String("mailto")))
        emit linkRequested(url);
}

void RSSArticlePreview::_imageArrived(QNetworkReply* reply, std::size_t index, quint64 article)
{
    // Comes first so that every return below still frees the reply; deletion is deferred because
    // the reply is emitting its signal right now.
    reply->deleteLater();
    if (article != _article || reply->error() != QNetworkReply::NoError)
        return;
    // The extra byte tells a full image from an oversized one: 5,242,880 bytes pass, while
    // anything longer reads as 5,242,881 and is dropped.
    const QByteArray bytes = reply->read(maximumImageBytes + 1);
    if (bytes.size() > maximumImageBytes)
        return;
    const QImage image = _decodedImage(bytes);
    if (image.isNull())
        return;
    document()->addResource(QTextDocument::ImageResource,
                            QUrl(QString::fromStdString(platform::remoteImagePlaceholder(index))), image);
    // Images that come together are laid out once.
    if (_relayoutPending)
        return;
    // The zero timer runs once control is back in the event loop, so images handled before then
    // share one layout.
    _relayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        _relayoutPending = false;
        document()->markContentsDirty(0, document()->characterCount());
    });
}

void RSSArticlePreview::_cancelImageLoads()
{
    for (const QPointer<QNetworkReply>& reply : _imageReplies) {
        if (!reply)
            continue;
        // abort() emits finished at once, which would run _imageArrived in the middle of this
        // loop. Since that handler is cut off, the reply is released here.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    _imageReplies.clear();
}

QImage RSSArticlePreview::_decodedImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Bitmaps only: a vector image may refer to other documents.
    constexpr std::array<const char*, 6> formats{"png", "jpeg", "jpg", "gif", "webp", "bmp"};
    const QByteArray format = reader.format();
    if (std::none_of(formats.begin(), formats.end(), [&](const char* known) { return format == known; }))
        return {};
    // The size comes from the header, before any pixels are decoded. An unknown size counts as
    // empty and is refused, and the 64-bit product cannot overflow.
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (size.isEmpty() || pixels > pixelsPerImage || pixels > _pixelsLeft)
        return {};
    QImage image = reader.read();
    // A 1000 by 500 image takes 500,000 pixels off the allowance; one that fails to decode takes
    // none.
    if (!image.isNull())
        _pixelsLeft -= pixels;
    return image;
}
