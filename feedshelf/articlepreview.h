#pragma once

#include <QImage>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <cstddef>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// Shows an article's text as rich text. Feeds come from anyone: the article
// is sanitised first, the preview loads nothing from the disk and nothing
// from the network unless asked (only data: images and the program's
// embedded resources), follows no link itself and offers only web and mail
// links to its owner.
class RSSArticlePreview : public QTextBrowser {
    Q_OBJECT

public:
    explicit RSSArticlePreview(QWidget* parent = nullptr);
    ~RSSArticlePreview() override;

    // Shows sanitised article HTML: scripts, styles, forms, event attributes
    // and remote loads dropped; data: images shown; remote images only after
    // loadRemoteImages(), in their place until then a grey box. An article
    // too big to lay out quickly is shortened and says so.
    void setArticleHtml(const QString& html, const QUrl& articleAddress);
    void clearArticle();
    // Whether the article has remote images not asked for yet.
    bool hasRemoteImages() const;
    // Fetches this article's remote images (the first maximumRemoteImages),
    // in the background; each shows when it arrives, one that fails or is
    // too big stays a grey box.
    void loadRemoteImages();
    // One page down; false when already at the end (for Space).
    bool scrollOnePage();

    QVariant loadResource(int type, const QUrl& name) override;

    // Whether an address may be loaded at all.
    static bool isEmbedded(const QUrl& name);

    static constexpr std::size_t maximumRemoteImages = 50;
    static constexpr qint64 maximumImageBytes = 5 * 1024 * 1024;

signals:
    // Whether there are remote images to load: show or hide a "Load Images"
    // button. Sent for every article, and with false once they are asked for.
    void remoteImagesFound(bool found);
    // Only http, https and mailto links, never javascript: or file:.
    void linkRequested(const QUrl& url);

private:
    void _linkClicked(const QUrl& url);
    void _imageArrived(QNetworkReply* reply, std::size_t index, quint64 article);
    void _forgetArticle();
    void _cancelImageLoads();
    // A decoded image within the article's share of pixels, or a null one.
    QImage _decodedImage(const QByteArray& bytes);

    std::vector<QUrl> _remoteImages;
    std::vector<QPointer<QNetworkReply>> _imageReplies;
    QNetworkAccessManager* _network = nullptr;
    // Counts the articles shown, so that a late image finds its own.
    quint64 _article = 0;
    bool _imagesRequested = false;
    bool _relayoutPending = false;
    qint64 _pixelsLeft = 0;
    QImage _placeholder;
};
