#pragma once

#include <QTextBrowser>

// Shows an article's text as rich text. Feeds come from anyone: the preview
// loads nothing from the network or the disk (only data: addresses and the
// program's embedded resources) and follows no link itself; clicked links
// leave through anchorClicked.
class RSSArticlePreview : public QTextBrowser {
    Q_OBJECT

public:
    explicit RSSArticlePreview(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // Whether an address may be loaded at all.
    static bool isEmbedded(const QUrl& name);
};
